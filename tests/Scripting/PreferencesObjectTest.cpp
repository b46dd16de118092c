// "Preferences": values a script keeps in the application settings under the engine's section,
// typed, without defaults; keys and texts the settings file would change refused; the values
// surviving a commit and a reload of the file.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "DocumentScriptTestSupport.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/XMLLoader.h"
#include "Scripting/Application/PreferencesObject.h"
#include "zvcore/filesupport/File.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using documentscripts::ErrorText;
using documentscripts::Lines;
using Settings = app::ApplicationSettings;
// The direct store calls in these tests pass this selector, so they read, clear, commit and reload
// the same store that the script's values land in.
constexpr auto kFile = Settings::ApplicationSettingsFile;
const char16_t kEngineSection[] = u"Root.Scripting.Duktape";

class Preferences : public documentscripts::DocumentScripts {
protected:
    void SetUp() override
    {
        DocumentScripts::SetUp();
        // The store outlives a test: each starts with an empty section.
        Settings::Get().RemoveAllContentsOfSection(kEngineSection, nullptr, kFile);
        // One test stores K here from C++ outside a run. Clearing this section too keeps that
        // value from being found by a test that runs later.
        Settings::Get().RemoveAllContentsOfSection(u"Root.Scripting", nullptr, kFile);
    }
    /// The script's lines; each `try { ... }` line prints its result or the error's message.
    static Lines Run(const std::string& source) { return RunAll("var p = Preferences;\n" + source); }
};

// Prints the value of `expression`, or the message of the error it raises.
std::string Show(const std::string& expression)
{
    // The text is pasted in as it stands, so it must be one JavaScript expression. Either branch
    // prints once, which keeps the printed lines matched one to one with the calls.
    return "try { console.log(" + expression + "); } catch (e) { console.log('error: ' + e.message); }\n";
}

TEST_F(Preferences, ValuesKeepTheirTypeAndHaveNoDefault)
{
    // The order matters. 'n' first holds the number 1.5, then a string write to it is refused and
    // a string read fails, while the number read still gives 1.5: a refused write leaves the old
    // value and type. 'K' goes from 'V' to 'W' because the type stays the same. An empty text is a
    // legal value, but an empty key is not.
    const Lines lines = Run(Show("p.setStringValue('K', 'V')") + Show("p.getStringValue('K')") +
                            Show("p.setStringValue('empty', '')") + Show("JSON.stringify(p.getStringValue('empty'))") +
                            Show("p.getStringValue('never')") + Show("p.getBoolValue('never')") +
                            Show("p.getNumberValue('never')") + Show("p.setBoolValue('flag', true)") +
                            Show("p.getBoolValue('flag')") + Show("p.setNumberValue('n', 1.5)") +
                            Show("p.setStringValue('n', 'text')") + Show("p.getStringValue('n')") +
                            Show("p.getNumberValue('n')") + Show("p.setStringValue('K', 'W')") +
                            Show("p.getStringValue('K')") + Show("p.setStringValue('', 'x')") +
                            Show("p.getStringValue('')"));
    // JSON.stringify turns the stored empty text into two quote marks, so it can be told from a
    // missing value, which raises an error.
    EXPECT_EQ(lines, (Lines{"true", "V", "true", "\"\"", "error: Value could not be retrieved",
                            "error: Value could not be retrieved", "error: Value could not be retrieved", "true",
                            "true", "true", "error: Value could not be set", "error: Value could not be retrieved",
                            "1.5", "true", "W", "error: Value could not be set",
                            "error: Value could not be retrieved"}));

    // Stored in the engine's section with its type tag.
    zvcore::UTF16String text, type;
    // This reads the store directly, so it checks the written form that a later load depends on
    // and not just what the script object gives back.
    ASSERT_TRUE(Settings::Get().GetValueAsString(kEngineSection, u"flag", text, type, kFile));
    EXPECT_EQ(text, u"true");
    EXPECT_EQ(type, u"bool");
    ASSERT_TRUE(Settings::Get().GetValueAsString(kEngineSection, u"n", text, type, kFile));
    EXPECT_EQ(type, u"double");
}

TEST_F(Preferences, AKeyWithADotIsOneKeyOfTheSection)
{
    // Dots separate the parts of a section path, so 'a.b' could be split into key 'b' of a
    // subsection 'a'. The key count of zero for that subsection, checked last, shows that no split
    // took place.
    EXPECT_EQ(Run(Show("p.setStringValue('a.b', 'dotted')") + Show("p.getStringValue('a.b')")),
              (Lines{"true", "dotted"}));
    zvcore::UTF16String text;
    EXPECT_TRUE(Settings::Get().GetValue(kEngineSection, u"a.b", text, kFile));
    EXPECT_EQ(text, u"dotted");
    EXPECT_EQ(Settings::Get().GetKeyCount(u"Root.Scripting.Duktape.a", kFile), 0u);
}

TEST_F(Preferences, WithoutAnEngineTheValuesOfTheEngineSectionAreNotFound)
{
    // The same key name is used in both sections on purpose: the run stores its K under the
    // engine's section, and the C++ calls further down use "Root.Scripting".
    ASSERT_EQ(Run(Show("p.setStringValue('K', 'in the engine')")), (Lines{"true"}));
    EXPECT_EQ(hsc::dom::GetScriptingSectionPath(), u"Root.Scripting");
    const boost::intrusive_ptr<hsc::dom::PreferencesObject> preferences =
        zvscripting::factory::CreateObject<hsc::dom::PreferencesObject>();
    ASSERT_TRUE(preferences);
    // Outside a run the main thread runs the step itself, in "Root.Scripting".
    EXPECT_EQ(ErrorText([&] { preferences->GetStringValue(u"K"); }), "Value could not be retrieved");
    // This creates a second, independent K. The last run still reads its own text, so neither
    // write has reached the other section.
    EXPECT_TRUE(preferences->SetStringValue(u"K", u"outside"));
    EXPECT_EQ(preferences->GetStringValue(u"K"), u"outside");
    EXPECT_EQ(Run(Show("p.getStringValue('K')")), (Lines{"in the engine"}));
}

TEST_F(Preferences, KeysAndTextsTheFileWouldChangeAreRefused)
{
    const Lines lines =
        Run(Show("p.setStringValue('k', 'a\\u0001b')") + Show("p.setStringValue('k\\u0001', 'v')") +
            Show("p.setBoolValue('b\\u0000', true)") + Show("p.setNumberValue('n\\u001f', 1)") +
            Show("p.setStringValue('half', 'x\\ud800y')") + Show("p.getStringValue('k')") +
            Show("p.setStringValue('k', 'tab\\tline\\ncr\\r \\u00e9 \\ud83c\\udfb5')"));
    EXPECT_EQ(lines, (Lines{"error: Value could not be set", "error: Value could not be set",
                            "error: Value could not be set", "error: Value could not be set",
                            "error: Value could not be set", "error: Value could not be retrieved", "true"}));
    // The one key is 'k' from the last call; the five refused writes left nothing behind.
    EXPECT_EQ(Settings::Get().GetKeyCount(kEngineSection, kFile), 1u);
}

TEST_F(Preferences, ValuesSurviveACommitAndAReload)
{
    // The text stays in escaped form because it is pasted into two scripts, once to store it and
    // once to compare. The characters <&> have a meaning of their own in XML, so they come back
    // intact only if the file escapes them.
    const std::string text = "tab\\tline\\ncr\\r \\u00e9 \\ud83c\\udfb5 <&>";
    ASSERT_EQ(Run(Show("p.setStringValue('s', '" + text + "')") + Show("p.setBoolValue('b', false)") +
                  Show("p.setNumberValue('n', -0.125)") + Show("p.setStringValue('e', '')")),
              (Lines{"true", "true", "true", "true"}));
    ASSERT_TRUE(app::XMLLoader::Load());
    const std::string path = PathOf("committed.xml");
    const zvcore::filesupport::File file(zvcore::UTF8to16(path));
    ASSERT_TRUE(Settings::Get().CommitSettingsToFile(file, kFile));
    // Emptying the section between the commit and the load means that the values read afterwards
    // can have come only from the file.
    ASSERT_TRUE(Settings::Get().RemoveAllContentsOfSection(kEngineSection, nullptr, kFile));
    ASSERT_TRUE(Settings::Get().LoadSettingsFromFile(file, kFile));
    EXPECT_EQ(Run(Show("JSON.stringify(p.getStringValue('s')) === JSON.stringify('" + text + "')") +
                  Show("p.getBoolValue('b')") + Show("p.getNumberValue('n')") +
                  Show("JSON.stringify(p.getStringValue('e'))")),
              (Lines{"true", "false", "-0.125", "\"\""}));
    app::XMLLoader::Unload();
}

} // namespace
