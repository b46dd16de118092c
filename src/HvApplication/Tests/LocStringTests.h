#pragma once
// The built-in self-test suite "LocStringTests": the dictionary of every shipped locale loads, a
// known key resolves to its translation, a dictionary loads from a path with non-ASCII characters,
// and the installed locales and locale error messages are there. Every case that replaces the
// module's dictionary loads the test dictionaries it needs itself and, before it ends (also when it
// fails), puts back what start-up had, through start-up's check of the dictionary's signature.

#include "zvcore/UTF16String.h"

namespace zvunittesting {
class Test;
class TestContext;
} // namespace zvunittesting

namespace app {

class LocStringTests {
public:
    /// A new suite named "LocStringTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();

    void DictionaryLoading(zvunittesting::TestContext& context);
    void AppendDictionary(zvunittesting::TestContext& context);
    void VerifyStringFromKey(zvunittesting::TestContext& context);
    void TestLoadFromUnicodePath(zvunittesting::TestContext& context);
    void TestInstalledLanguages(zvunittesting::TestContext& context);
    void TestLocaleErrorMessages(zvunittesting::TestContext& context);

    /// Adds the dictionary file at `path` to the module's dictionary. False, with a trace line,
    /// when there is no file; a file that does not load fails the case.
    static bool AppendDictionaryFromFullPath(zvunittesting::TestContext& context, const zvcore::UTF16String& path);
    /// Empties the module's dictionary and loads the locale's own file.
    static bool LoadDictionaryForLocale(zvunittesting::TestContext& context, const zvcore::UTF16String& locale);
    /// Empties the module's dictionary and loads the user's locale as start-up does
    /// (LoadTrustedHvDictionaries): only a dictionary start-up would trust.
    static void RestoreOriginalDictionaries(zvunittesting::TestContext& context);
};

} // namespace app
