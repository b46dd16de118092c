#include "Startup/Initializer.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Asset/AssetSpecifier.h"
#include "Asset/PlioxAssetFactory.h"
#include "CD/CDDocumentFactory.h"
#include "Console/PlayerConsoleCommands.h"
#include "Constants/ModuleConstants.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Localization/LocString.h"
#include "Session/SessionOpener.h"
#include "Startup/InitializerServices.h"
#include "hbe/AppConstants.h"
#include "hbe/AudioSourceBlock.h"
#include "hvcore/utility/Terminating.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

// Each trace site keeps its own cached answer, so a disabled channel costs one counter read.
#define HV_TRACE_AT_SITE(channel, message)                                                          \
    do {                                                                                             \
        static const zvcore::debug::TraceChannel site(channel, 5);                                 \
        site(message);                                                                               \
    } while (false)
#define HV_STARTUP_TRACE(message) HV_TRACE_AT_SITE("HvLog.Startup", message)
#define HV_SHUTDOWN_TRACE(message) HV_TRACE_AT_SITE("HvLog.Shutdown", message)

namespace app {

namespace {

using Settings = ApplicationSettings;
using zvcore::filesupport::Dir;
using zvcore::filesupport::File;

struct PlayerCommand {
    const char16_t* name;
    const char16_t* help;
    zvcore::console::Command* (*create)(const zvcore::UTF16String&, const zvcore::UTF16String&);
};

namespace pcc = player::ConsoleCommands;

const PlayerCommand kPlayerCommands[] = {
    {u"Player.SetScrubbingFrameRate", u"Player.SetScrubbingFrameRate - Set frame rate for scrubbing",
     &pcc::SetScrubbingFrameRate::Create},
    {u"Player.SetScrubbingFadeLength", u"Player.SetScrubbingFadeLength - Set fade length for scrubbing",
     &pcc::SetScrubbingFadeLength::Create},
    {u"Player.SetScrubbingRequestQueueSize",
     u"Player.SetScrubbingRequestQueueSize - Set the size of the request queue for scrubbing",
     &pcc::SetScrubbingRequestQueueSize::Create},
    {u"Player.SetNumOfflineProcessPrefetchBuffers",
     u"Player.SetNumOfflineProcessPrefetchBuffers - Set the number of prefetch buffers for offline processing",
     &pcc::SetNumOfflineProcessPrefetchBuffers::Create},
    {u"Player.SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback",
     u"Player.SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback - Set the number of prefetch buffers need "
     u"for playback of offline processing",
     &pcc::SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback::Create},
    {u"Player.SetInputMonitoring", u"Player.SetInputMonitoring - Turn input monitoring on (1) or off (0).",
     &pcc::SetInputMonitoring::Create},
    {u"Player.PlayFileOnDisk",
     u"Player.PlayFileOnDisk <filename> - Preview playback on this file without actually opening it in Halvern",
     &pcc::PlayFileOnDisk::Create},
};

const zvcore::UTF16String& SettingsFileName(Settings::SettingsFileSpecifier specifier)
{
    switch (specifier) {
    case Settings::ApplicationSettingsFile: return kApplicationSettingsFileName;
    case Settings::NonExportableSettingsFile: return kNonExportableSettingsFileName;
    default: return kMachineSpecificSettingsFileName;
    }
}

} // namespace

Initializer::Initializer() : services_(&InitializerServices::Default()) {}

Initializer::Initializer(InitializerServices& services) : services_(&services) {}

Initializer::~Initializer() = default;

void Initializer::Initialize(unsigned int flags, ProgressCallback progress, PlioxHostCallback hostCallback)
{
    hvcore::utility::SetTerminating(false);
    HV_STARTUP_TRACE("HvApplication initialization sequence started...");
    InitializerServices& s = *services_;
    const bool readStoredState = (flags & kReadStoredState) != 0;
    for (bool& started : settingsStarted_)
        started = false;

    HV_STARTUP_TRACE("Removing what interrupted saves left in the temporary folders");
    s.RemoveInterruptedSaves();

    s.InitializePrefsConsole();

    HV_STARTUP_TRACE("Initializing XML Loader");
    s.LoadXML();

    // One process at a time writes the preferences folder; a second one reads it and writes
    // nothing there, so neither loses the other's changes.
    HV_STARTUP_TRACE("Locking the preferences folder");
    preferencesFolderHeld_ = s.AcquirePreferencesFolder();

    // A settings file that cannot be started ends start-up here; what was done stays done.
    auto startSettings = [&](Settings::SettingsFileSpecifier specifier, File* file) {
        settingsStarted_[specifier] = s.InitializeSettings(readStoredState, specifier, file);
        if (!settingsStarted_[specifier]) {
            static const zvcore::debug::TraceChannel site("HvLog.Startup", 5);
            if (site.Enabled())
                site("Start-up stopped: the settings file \"" + zvcore::UTF16to8(SettingsFileName(specifier)) +
                     "\" could not be started");
        }
        return settingsStarted_[specifier];
    };

    HV_STARTUP_TRACE("Initializing Application Settings");
    if (!startSettings(Settings::ApplicationSettingsFile, nullptr))
        return;
    if (!startSettings(Settings::NonExportableSettingsFile, nullptr))
        return;

    // The machine-specific settings may be shared by every user of the machine, in the common
    // files folder; such a file is read but never written back.
    std::unique_ptr<File> machineSpecificFile;
    machineSpecificFromSharedFolder_ = false;
    bool useCommonFolder = true;
    s.GetBoolValue(kSection_RootPrefsAudioDevice, kPref_Device_UseMachineSpecificPrefsFromCommonDir, useCommonFolder,
                   Settings::ApplicationSettingsFile);
    if (useCommonFolder) {
        const Dir folder(Dir(Dir(Dir::CommonFilesDir(), hbe::AppConstants::GetCompanyName()),
                             hbe::AppConstants::GetAppName()),
                         hbe::AppConstants::GetPrefsVersion());
        auto file = std::make_unique<File>(folder, kMachineSpecificSettingsFileName);
        if (file->Exists()) {
            static const zvcore::debug::TraceChannel site("HvLog.Startup", 5);
            if (site.Enabled())
                site("Loading machine-specific settings from \"" + zvcore::UTF16to8(file->FullPath()) + "\"");
            machineSpecificFromSharedFolder_ = true;
            machineSpecificFile = std::move(file);
        }
    }
    if (!startSettings(Settings::MachineSpecificSettingsFile, machineSpecificFile.get()))
        return;

    s.InitializeProcessBypassedEffects();

    HV_STARTUP_TRACE("Intializing zv unit test and console");
    s.InitializeConsole();
    s.InitializeUnitTesting();
    s.RegisterUnitTests();
    s.RegisterAppConsoleCommands();

    HV_STARTUP_TRACE("Initializing Audio Device");
    progress(GetLocString("$$$/app/Initializer/AudioDeviceState=Audio Device"));
    s.InitializeAudioDevice();
    s.InstallTransportDocumentAccess();

    HV_STARTUP_TRACE("Initializing XMP System");
    progress(GetLocString("$$$/app/Initializer/XmpSystemInitialize=XMP"));
    s.InitializeXmp();

    HV_STARTUP_TRACE("Initializing PLIOX Host");
    s.InitializePlioxInfoCache(readStoredState);
    s.InitializePlioxHost(&s.GetPlioxInfoList(), progress, hostCallback);
    progress(zvcore::UTF16String());
    // The factories of files whose extension has no registration of its own.
    s.RegisterDocumentFactory(zvcore::UTF16String(), &DocumentUtils::CreateMediaDocuments);
    s.RegisterAssetFactory(zvcore::UTF16String(), &PlioxAssetFactory::Create);
    s.RegisterSessionServices();
    s.InitializeSessionPlugInInfoCache(readStoredState);
    s.InitializeSessionHost(&s.GetSessionPlugInInfoList(), progress);
    // The first registration of an extension wins, so session plug-ins take precedence over the
    // CD layout factory, and the first plug-in over later ones.
    std::vector<SessionExtensions> formats;
    s.GetSessionInputExtensions(formats);
    for (const SessionExtensions& format : formats)
        for (const zvcore::UTF16String& extension : format.extensions)
            s.RegisterDocumentFactory(u"." + extension, &session::SessionOpener::CreateDocument);
    s.RegisterDocumentFactory(u".hvcd", &CDDocumentFactory::CreateDocument);
    s.RegisterCrashRecoveryFunctions();

    HV_STARTUP_TRACE("Initializing Clipboard Manager");
    s.InitializeClipboards();

    HV_STARTUP_TRACE("Initializing Preset Manager");
    s.InitializePresets(false);

    HV_STARTUP_TRACE("Initializing Favorites Manager");
    s.InitializeFavorites(false);

    HV_STARTUP_TRACE("Initializing AutoSave Manager");
    s.InitializeAutoSave();

    HV_STARTUP_TRACE("Initializing Tonewise Sound");
    s.InitializeTonewise();

    HV_STARTUP_TRACE("HvApplication initialization sequence complete.");

    for (const PlayerCommand& command : kPlayerCommands)
        s.RegisterConsoleCommand(command.name, command.help, command.create);

    bool logarithmic = false;
    s.GetBoolValue(kSection_RootPrefsMultitrack, kPref_Multitrack_StereoPanModeLogarithmic, logarithmic,
                   Settings::ApplicationSettingsFile);
    s.SetPanMode(logarithmic ? 0 : 1);
    double panPower = -3.0;
    s.GetDoubleValue(kSection_RootPrefsMultitrack, kPref_Multitrack_PanPower, panPower,
                     Settings::ApplicationSettingsFile);
    s.SetPanPower(panPower);

    // The back end's cache of audio read from files; a damaged value keeps the default.
    double cacheMB = double(hbe::AudioSourceBlock::kDefaultBlockCacheLimit >> 20);
    s.GetDoubleValue(kSection_RootPrefsMedia, kPref_Media_AudioBlockCacheMB, cacheMB, Settings::ApplicationSettingsFile);
    if (!std::isfinite(cacheMB) || cacheMB <= 0)
        cacheMB = double(hbe::AudioSourceBlock::kDefaultBlockCacheLimit >> 20);
    s.SetBlockCacheLimit(int64_t(std::clamp(cacheMB, 16.0, 1048576.0)) << 20);

    // Last: the script classes' first instances may reach every service above.
    HV_STARTUP_TRACE("Initializing the script classes");
    s.InitializeScriptClasses();
}

void Initializer::Terminate()
{
    // Raised first: work still finishing on other threads must stop handing results back.
    hvcore::utility::SetTerminating(true);
    HV_SHUTDOWN_TRACE("HvApplication termination sequence started...");
    InitializerServices& s = *services_;

    // The script classes' first instances let go first, while what they hold is still up.
    HV_SHUTDOWN_TRACE("Terminating the script classes");
    s.TerminateScriptClasses();

    // Background work ends first, and its finished slots run now, while everything they may use
    // is still there.
    HV_SHUTDOWN_TRACE("Terminating Async Queue Manager");
    s.TerminateAsyncQueue();

    HV_SHUTDOWN_TRACE("Terminating zv unit test and console");
    s.TerminateUnitTesting();
    s.TerminateConsole();

    HV_SHUTDOWN_TRACE("Terminating Tonewise Sound");
    s.TerminateTonewise();

    HV_SHUTDOWN_TRACE("Terminating AutoSave Manager");
    s.TerminateAutoSave();

    HV_SHUTDOWN_TRACE("Terminating Transport");
    s.TerminateTransport();

    HV_SHUTDOWN_TRACE("Terminating Direct File Playback");
    s.TerminateDirectFilePlayback();
    s.TerminateDirectAudioSequencePlayback();

    HV_SHUTDOWN_TRACE("Terminating PLIOX Host");
    s.TerminatePlioxHost();

    HV_SHUTDOWN_TRACE("Terminating Session Host");
    s.TerminateSessionHost();

    HV_SHUTDOWN_TRACE("Terminating Audio Device");
    s.TerminateAudioDevice();

    HV_SHUTDOWN_TRACE("Terminating XMP System");
    s.TerminateXmp();

    // A store that never started must not be committed over its file, nor a machine-specific file
    // that was read from the shared folder.
    HV_SHUTDOWN_TRACE("Terminating Application Settings");
    s.TerminateSettings(Settings::MachineSpecificSettingsFile,
                        settingsStarted_[Settings::MachineSpecificSettingsFile] && !machineSpecificFromSharedFolder_);
    s.TerminateSettings(Settings::NonExportableSettingsFile, settingsStarted_[Settings::NonExportableSettingsFile]);
    s.TerminateSettings(Settings::ApplicationSettingsFile, settingsStarted_[Settings::ApplicationSettingsFile]);
    machineSpecificFromSharedFolder_ = false;
    for (bool& started : settingsStarted_)
        started = false;

    HV_SHUTDOWN_TRACE("Terminating XML Loader");
    s.UnloadXML();
    s.TerminatePrefsConsole();

    HV_SHUTDOWN_TRACE("Terminating Favorites Manager");
    s.SerializeFavorites();

    HV_SHUTDOWN_TRACE("Terminating Preset Manager");
    if (preferencesFolderHeld_)
        s.SerializePresets();
    // The presets were the last file written to the preferences folder.
    s.ReleasePreferencesFolder();
    preferencesFolderHeld_ = false;

    HV_SHUTDOWN_TRACE("Terminating Clipboard Manager");
    s.TerminateClipboards();

    // Last: the clipboards and everything before them held blocks of these files.
    HV_SHUTDOWN_TRACE("Removing the temporary audio of this run");
    s.TerminateTemporaryAudio();

    HV_SHUTDOWN_TRACE("HvApplication termination sequence complete.");
}

} // namespace app
