#pragma once
// A small settings store of its own for checking the settings machinery: string values in their
// own tree, read from and written to "test_settings.xml" in the user's own temporary folder, apart
// from the real settings files. Nothing in the ordinary application uses it. Called on one thread
// at a time; only the first use is guarded against concurrent callers.

#include "zvcore/UTF16String.h"

namespace app::TestSettings {

/// Stores the value as a "string" entry; true when the tree stored it.
bool SetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
              const zvcore::UTF16String& value);
/// True when the tree holds a "string" entry for the key.
bool GetValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
              zvcore::UTF16String& value);
/// Replaces the whole tree with the file's content; false while the XML library is not loaded,
/// when there is no usable temporary folder, or when the file cannot be read (the tree is then
/// empty).
bool LoadPrefs();
/// Writes the whole tree to the file; false as LoadPrefs or when the write fails.
bool CommitPrefs();
/// Loads, sets and reads back a few values (markup characters among them) and commits them,
/// ignoring every result.
void DebugRunTests();

} // namespace app::TestSettings
