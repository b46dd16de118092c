/*
 * Checks the name of the preferences folder and turns problems with the settings, the favorites
 * and the dictionary into lines on standard error. The reporter connects to two signals, one of
 * the application settings and one of the favorites manager, and stays connected for its own life.
 * Its settings handler writes to the Impl, which remembers what was told and whether changes were
 * lost; ChangesWereLost reads that back at any time.
 */
#include "HostChecks.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

#include <boost/signals2/connection.hpp>

#include "Batch/Favorites/FavoriteManager.h"
#include "Localization/Locales.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/SettingsSignals.h"
#include "zvcore/UTF16String.h"

namespace hvhost {

bool PreferencesFolderNameIsUsable(const std::string& folder)
{
    const char* variable = std::getenv("HV_PREFS_DIR");
    // A folder given by argument wins over the variable, even when the variable is set. With
    // neither, the name is empty, which is valid UTF-8 and so passes.
    const std::string name = !folder.empty() ? folder : variable ? std::string(variable) : std::string();
    if (zvcore::IsValidUTF8(name))
        return true;
    std::fprintf(stderr, "hvhost: the preferences folder \"%s\" is not named in UTF-8; refusing it rather than "
                         "keeping the preferences elsewhere\n",
                 name.c_str());
    return false;
}

// Lives on the heap, so the reference the settings handler captures stays valid for the reporter's
// life. The scoped connections disconnect when they are destroyed.
struct SettingsProblemReporter::Impl {
    boost::signals2::scoped_connection connection;
    boost::signals2::scoped_connection favorites;
    bool changesLost = false;
    // Each problem of a file is told once, however often a run meets it.
    std::set<std::pair<app::SettingsFileProblem, zvcore::UTF16String>> told;
};

SettingsProblemReporter::SettingsProblemReporter() : impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.connection = app::ApplicationSettings::Get().GetSettingsFileProblemSignal().connect(
        [&d](app::SettingsFileProblem problem, const zvcore::UTF16String& path, const std::string& reason) {
            // Noted ahead of the duplicate test, so the flag doesn't depend on whether a line is
            // printed. Only this problem sets it: a folder in use or unusable prints its line and
            // leaves ChangesWereLost false.
            if (problem == app::SettingsFileProblem::Unwritable)
                d.changesLost = true;
            // The key is the problem together with the path. A file that is unreadable twice gives
            // one line; a file that is unreadable and later unwritable gives two.
            if (!d.told.emplace(problem, path).second)
                return;
            const std::string file = zvcore::UTF16to8(path);
            switch (problem) {
            case app::SettingsFileProblem::Damaged:
                std::fprintf(stderr,
                             "hvhost: the settings file \"%s\" is damaged (%s); it is kept, and the defaults are "
                             "used\n",
                             file.c_str(), reason.c_str());
                break;
            case app::SettingsFileProblem::Unreadable:
                std::fprintf(stderr, "hvhost: the settings file \"%s\" cannot be read (%s); the defaults are used\n",
                             file.c_str(), reason.c_str());
                break;
            case app::SettingsFileProblem::Unwritable:
                std::fprintf(stderr, "hvhost: the settings file \"%s\" was not written (%s); its changes are lost\n",
                             file.c_str(), reason.c_str());
                break;
            case app::SettingsFileProblem::FolderInUse:
                std::fprintf(stderr,
                             "hvhost: the preferences folder \"%s\" is in use by another process; its settings are "
                             "read but not saved\n",
                             file.c_str());
                break;
            case app::SettingsFileProblem::FolderUnusable:
                std::fprintf(stderr, "hvhost: the preferences folder cannot be used (%s); no settings are saved\n",
                             reason.c_str());
                break;
            }
        });
    // That the file was not read is told once start-up is over; where it went is told here, when
    // a change moves it aside.
    d.favorites = app::FavoriteManager::Get().GetFileProblemSignal().connect(
        [](const zvcore::UTF16String& path, const std::string& why, const zvcore::UTF16String& aside) {
            if (!aside.empty())
                std::fprintf(stderr,
                             "hvhost: warning: The favorites file \"%s\" could not be read (%s): it was moved aside "
                             "to \"%s\".\n",
                             zvcore::UTF16to8(path).c_str(), why.c_str(), zvcore::UTF16to8(aside).c_str());
        });
}

// Defined here, where Impl is complete, because the unique_ptr cannot delete the type the header
// only declares.
SettingsProblemReporter::~SettingsProblemReporter() = default;

bool SettingsProblemReporter::ChangesWereLost() const { return impl_->changesLost; }

void LoadTrustedDictionary()
{
    // Only this one result prints a line; any other result of the load passes without a word.
    if (app::LoadTrustedHvDictionaries() == app::TrustedDictionaryLoad::Untrusted)
        std::fprintf(stderr,
                     "hvhost: the %s dictionary does not carry the maker's valid signature; the texts stay in "
                     "English\n",
                     zvcore::UTF16to8(app::GetLocalePref()).c_str());
}

} // namespace hvhost
