#pragma once
// What the host tells the person running it about the files it starts from: settings files that
// are damaged, unreadable or not written, a favorites file not read (and where it was moved), a
// preferences folder it may not use, and a dictionary it does not trust. Each is one line on
// standard error.

#include <memory>
#include <string>

namespace hvhost {

/// False, after saying why, when the preferences folder the run would use (`folder`, else the
/// HV_PREFS_DIR variable) is not named in UTF-8: the program would put its files elsewhere.
bool PreferencesFolderNameIsUsable(const std::string& folder);

/// Prints every problem of the settings files, the favorites file and the preferences folder as one
/// line, for its
/// own life (create it before the module starts, so that start-up problems are told too).
class SettingsProblemReporter {
public:
    SettingsProblemReporter();
    ~SettingsProblemReporter();
    /// Whether a settings file was not written, so that changes were lost.
    bool ChangesWereLost() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Loads the dictionary of the user's locale when its folder carries the maker's signature (or the
/// language needs none); otherwise says so and leaves the texts in English.
void LoadTrustedDictionary();

} // namespace hvhost
