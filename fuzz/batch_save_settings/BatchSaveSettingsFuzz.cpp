// The input is the settings file "ApplicationSettings.xml"; its section of the mixdown's save
// settings is read into batch save settings, written to a second section and read back from it.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Batch/Saving/BatchSaveSettings.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Preferences/XMLLoader.h"
#include "hbe/PlioxHost.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace {

using Settings = app::ApplicationSettings;
constexpr auto kApp = Settings::ApplicationSettingsFile;
constexpr auto kLocal = Settings::NonExportableSettingsFile;
// Lies in the same store as the section under test, so a run can write the settings back without
// touching the section it read them from.
const zvcore::UTF16String kCopy = u"Root.Prefs.Dialogs.FuzzCopy";

// Aborts in every build, unlike assert, which NDEBUG removes, so a broken rule ends the process
// where a fuzzing engine or the replay sees it.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Process-wide state shared by all inputs. The destructor takes things down in the reverse of the
// constructor's order: host, the two settings stores, XML loader, then the folder.
struct Services {
    Services()
    {
        std::string pattern = "/tmp/hv-fuzz-batch-save-XXXXXX";
        // mkdtemp replaces the six X characters inside the string itself, so afterwards pattern
        // holds the name of the folder it created.
        if (!mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        // The four variables are set ahead of the first application call, and all point below the
        // run's own folder.
        setenv("HV_PREFS_DIR", (folder / "prefs").c_str(), 1);
        setenv("HV_TEMP_DIR", (folder / "temp").c_str(), 1);
        setenv("HV_COMMON_DIR", (folder / "common").c_str(), 1);
        setenv("HV_DOCUMENTS_DIR", (folder / "documents").c_str(), 1);
        zvcore::threads::RegisterMainThread();
        Check(app::XMLLoader::Load());
        Settings::Get().Initialize(false, kApp, nullptr);
        Settings::Get().Initialize(false, kLocal, nullptr);
        Check(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        app::BatchSaveSettings::GetPlioxFilterIDs(exporters, false);
    }
    ~Services()
    {
        hbe::PlioxHost::Instance().Terminate();
        Settings::Get().Terminate(kLocal, false);
        Settings::Get().Terminate(kApp, false);
        app::XMLLoader::Unload();
        // With an error_code, remove_all reports a failed removal instead of throwing, which in a
        // destructor would terminate the process.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    std::vector<hbe::PlioxHandlerID> exporters;
};

// Compares getter by getter, so a setting missing from this list can be lost in the round trip
// unnoticed.
void CheckSame(const app::BatchSaveSettings& a, const app::BatchSaveSettings& b)
{
    Check(a.IsUsingFilenameTemplate() == b.IsUsingFilenameTemplate());
    Check(a.GetFilenameTemplate() == b.GetFilenameTemplate());
    Check(a.GetFilenamePrefix() == b.GetFilenamePrefix());
    Check(a.GetFilenamePostfix() == b.GetFilenamePostfix());
    Check(a.GetLocation() == b.GetLocation());
    Check(a.GetUseSameFolderAsSourceFile() == b.GetUseSameFolderAsSourceFile());
    Check(a.GetOverwriteExistingFiles() == b.GetOverwriteExistingFiles());
    Check(a.GetPluginFilterID() == b.GetPluginFilterID());
    Check(a.GetPluginSettingsMap() == b.GetPluginSettingsMap());
    Check(a.GetClearDocumentsWhenDone() == b.GetClearDocumentsWhenDone());
    Check(a.GetCloseDocumentsWhenDone() == b.GetCloseDocumentsWhenDone());
    Check(a.GetIncludeMetadata() == b.GetIncludeMetadata());
    Check(a.GetIsSavingACopy() == b.GetIsSavingACopy());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and destroyed at normal exit. An abort skips the destructor, so the
    // folder then stays in /tmp.
    static Services services;
    const std::filesystem::path input = services.folder / "ApplicationSettings.xml";
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before it is loaded. Truncation keeps the tail of a longer earlier input out.
    std::ofstream(input, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    Settings& settings = Settings::Get();
    // A file that does not read leaves the store empty: the settings are then the defaults.
    settings.LoadSettingsFromFile(zvcore::filesupport::File(zvcore::UTF8to16(input.string())), kApp);

    const zvcore::UTF16String& section = app::kSection_RootPrefsDialogsExportMixdown;
    app::BatchSaveSettings read;
    read.LoadPrefs(section);
    // Each plug-in setting needs a key of its own: a section of three keys may give at most three
    // entries.
    Check(read.GetPluginSettingsMap().size() <= settings.GetKeyCount(section, kApp));
    // An installed export handler, else the native wave handler.
    const hbe::PlioxHandlerID wave(hbe::PlioxHost::GetNativeHandlerID(hbe::PlioxHost::kNativePlugin_Wave));
    Check(read.GetPluginFilterID() == wave ||
          std::find(services.exporters.begin(), services.exporters.end(), read.GetPluginFilterID()) !=
              services.exporters.end());
    (void)read.GetConversionSettings();

    read.SavePrefs(kCopy);
    app::BatchSaveSettings again;
    again.LoadPrefs(kCopy);
    CheckSame(read, again);
    // The store outlives this call, so the copy is taken out before the next input.
    settings.RemoveAllContentsOfSection(kCopy, nullptr, kApp);
    return 0;
}
