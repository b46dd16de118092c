#include "Startup/InitializerServices.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "Asset/ClipboardManager.h"
#include "Batch/Favorites/FavoriteManager.h"
#include "IO/Audio/AudioDeviceState.h"
#include "Document/VideoDocument.h"
#include "DocumentUtils/DocumentListUtils.h"
#include "hbe/Clip.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Export/ExportController.h"
#include "Multitrack/Document/SessionServices.h"
#include "Wave/WaveDocument.h"
#include "Asset/AssetSpecifier.h"
#include "Preferences/PrefUtils.h"
#include "Preferences/PrefsConsoleMgr.h"
#include "Preferences/PresetManager.h"
#include "Preferences/XMLLoader.h"
#include "Preview/DirectAudioSequencePlaybackManager.h"
#include "Preview/DirectFilePlaybackManager.h"
#include "Recovery/CrashRecoveryManager.h"
#include "Session/AutoSave.h"
#include "Session/CrashRecoveryOpen.h"
#include "SessionHost/PlioxInfoCache.h"
#include "SessionHost/SessionHost.h"
#include "SessionHost/SessionPlugInInfoCache.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Startup/Initializer.h"
#include "Tonewise/Tonewise.h"
#include "Console/TonewiseConsoleCommands.h"
#include "Transport/Transport.h"
#include "Wave/WaveTransportDocumentAccess.h"
#include "hbe/AppConstants.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/PanLaw.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/filesupport/SafeSave.h"
#include "zvunittesting/UnitTesting.h"

namespace app {

namespace {

// The journal of the saves in progress beside the user's files, in the temporary root.
constexpr const char* kSavesInProgress = "saves-in-progress.journal";

} // namespace

InitializerServices& InitializerServices::Default()
{
    static InitializerServices services;
    return services;
}

void InitializerServices::RemoveInterruptedSaves()
{
    namespace fs = std::filesystem;
    using zvcore::filesupport::Dir;
    using zvcore::filesupport::SafeSave;
    // Recovery files, peak files and the like are saved in the folders of the temporary root; a
    // killed save's file there would otherwise stay for good, as large as what it was writing.
    const fs::path root(zvcore::UTF16to8(hbe::AppConstants::GetApplicationSpecificTempFolder()));
    SafeSave::RemoveLeftovers(Dir(zvcore::UTF8to16(root.string())));
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_directory(kind) && !it->is_symlink(kind))
            SafeSave::RemoveLeftovers(Dir(zvcore::UTF8to16(it->path().string())));
    }
    const Dir& recovery = CrashRecoveryManager::GetInstance().GetRecoveryFolder();
    if (!recovery.IsEmpty()) {
        SafeSave::RemoveLeftovers(recovery);
        // Its records keep the audio folders they name, from now until shut-down.
        hbe::afs::AudioFileSystem::AddRecoveryFolder(recovery.FullPath());
    }
    // The audio folders of killed runs: a run that never ends cleanly leaves all it wrote.
    hbe::afs::AudioFileSystem::RemoveEarlierRuns();
    // Saves beside the user's files are listed in the root's journal: what killed ones left there
    // goes too, however large (a mixdown's temporary file holds all the mix written so far).
    std::error_code made;
    fs::create_directories(root, made);
    SafeSave::SetJournal(zvcore::filesupport::File(zvcore::UTF8to16((root / kSavesInProgress).string())));
    if (const int removed = SafeSave::RemoveJournalledLeftovers(); removed > 0) {
        static const zvcore::debug::TraceChannel site("HvLog.Startup", 5);
        if (site.Enabled())
            site("Removed " + std::to_string(removed) + " temporary files of killed saves beside their destinations");
    }
}

void InitializerServices::InitializePrefsConsole() { PrefsConsoleMgr::Get().Initialize(); }

bool InitializerServices::LoadXML() { return XMLLoader::Load(); }
bool InitializerServices::AcquirePreferencesFolder() { return ApplicationSettings::Get().AcquirePreferencesFolder(); }

bool InitializerServices::InitializeSettings(bool load, Specifier specifier, zvcore::filesupport::File* file)
{
    return ApplicationSettings::Get().Initialize(load, specifier, file);
}

bool InitializerServices::GetBoolValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                                       bool& value, Specifier specifier)
{
    return ApplicationSettings::Get().GetValue<bool>(section, key, value, specifier);
}

bool InitializerServices::GetDoubleValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                                         double& value, Specifier specifier)
{
    return ApplicationSettings::Get().GetValue<double>(section, key, value, specifier);
}

void InitializerServices::InitializeProcessBypassedEffects()
{
    PrefUtils::InitializeProcessBypassedEffectsDuringPlayback();
}

void InitializerServices::InitializeConsole() { zvcore::console::Initialize(); }
void InitializerServices::InitializeUnitTesting() { zvunittesting::Initialize(); }
void InitializerServices::RegisterUnitTests() { Initializer::RegisterUnitTests(); }
void InitializerServices::RegisterAppConsoleCommands() { Initializer::RegisterAppConsoleCommands(); }
void InitializerServices::InitializeAudioDevice() { AudioDeviceState::Get().Initialize(); }
void InitializerServices::InstallTransportDocumentAccess() { InstallWaveTransportDocumentAccess(); }
void InitializerServices::InitializeXmp() { hbe::XmpMetadata::XmpSystemInitialize(); }
void InitializerServices::InitializePlioxInfoCache(bool readCache) { PlioxInfoCache::Get().Initialize(readCache); }

const std::vector<hbe::PlioxInfo>& InitializerServices::GetPlioxInfoList()
{
    return PlioxInfoCache::Get().GetPlioxInfoList();
}

bool InitializerServices::InitializePlioxHost(const std::vector<hbe::PlioxInfo>* plugins, ProgressCallback progress,
                                              PlioxHostCallback hostCallback)
{
    return hbe::PlioxHost::Instance().Initialize(plugins, std::move(progress), std::move(hostCallback));
}

void InitializerServices::RegisterDocumentFactory(const zvcore::UTF16String& extension, DocumentFactoryFunction function)
{
    DocumentFactory::Get().RegisterFactoryFunction(extension, function);
}

void InitializerServices::RegisterAssetFactory(const zvcore::UTF16String& extension, AssetFactoryFunction function)
{
    AssetFactory::Get().RegisterFactoryFunction(extension, function);
}

void InitializerServices::RegisterCrashRecoveryFunctions() { session::RegisterCrashRecoveryFunctions(); }

void InitializerServices::RegisterSessionServices()
{
    SessionServices::SetOpenWaveDocument(&DocumentUtils::OpenWaveDocument);
    SessionServices::SetNewWaveDocumentFromWaveDocument(&DocumentUtils::CreateNewWaveDocumentFromWaveDocument);
    SessionServices::SetExportMetadataOnly(
        [](boost::intrusive_ptr<WaveDocument> document) { return ExportMetadataOnly(document); });
    SessionServices::SetDocumentForVideoClip(&DocumentUtils::GetDocumentForVideoClip);
    SessionServices::SetLinkedAudioForVideo(&DocumentUtils::GetLinkedAudioForVideoDoc);
    SessionServices::SetWaveDocumentForSequenceID(&DocumentUtils::GetWaveDocumentForAudioSourceSequenceID);
}

void InitializerServices::InitializeSessionPlugInInfoCache(bool readCache)
{
    SessionPlugInInfoCache::Get().Initialize(readCache);
}

const std::vector<SessionPlugInInfo>& InitializerServices::GetSessionPlugInInfoList()
{
    return SessionPlugInInfoCache::Get().GetSessionPlugInInfoList();
}

bool InitializerServices::InitializeSessionHost(const std::vector<SessionPlugInInfo>* plugins, ProgressCallback progress)
{
    return SessionHost::Instance().Initialize(plugins, std::move(progress));
}

void InitializerServices::GetSessionInputExtensions(std::vector<SessionExtensions>& formats)
{
    SessionHost::Instance().GetInputExtensions(formats);
}

void InitializerServices::InitializeClipboards() { ClipboardManager::Get().Initialize(); }
void InitializerServices::InitializePresets(bool firstTime) { PresetManager::Get().Initialize(firstTime); }
void InitializerServices::InitializeFavorites(bool firstTime) { FavoriteManager::Get().Initialize(firstTime); }
void InitializerServices::InitializeAutoSave() { autosave::Initialize(); }
void InitializerServices::InitializeTonewise()
{
    Tonewise::InitializeTonewise();
    ConsoleCommands::RegisterTonewiseConsoleCommands();
}

void InitializerServices::RegisterConsoleCommand(const zvcore::UTF16String& name, const zvcore::UTF16String& help,
                                                 zvcore::console::CommandCreator creator)
{
    zvcore::console::CommandRegistry::RegisterCommand(name, help, std::move(creator));
}

void InitializerServices::SetPanMode(int mode) { hbe::SetPanMode(mode); }
void InitializerServices::SetPanPower(double power) { hbe::SetPanPower(power); }
void InitializerServices::SetBlockCacheLimit(int64_t bytes) { hbe::AudioSourceBlock::SetBlockCacheLimit(bytes); }

void InitializerServices::InitializeScriptClasses() { hsc::dom::InitializeScriptClasses(); }

void InitializerServices::TerminateScriptClasses() { hsc::dom::TerminateScriptClasses(); }

void InitializerServices::TerminateAsyncQueue() { hbe::AsyncQueueManager::Shutdown(); }
void InitializerServices::TerminateUnitTesting() { zvunittesting::Terminate(); }
void InitializerServices::TerminateConsole() { zvcore::console::Terminate(); }
void InitializerServices::TerminateTonewise() { Tonewise::TerminateTonewise(); }
void InitializerServices::TerminateAutoSave() { autosave::Terminate(); }
void InitializerServices::TerminateTransport() { Transport::Get().SetPlayer(nullptr, nullptr); }
void InitializerServices::TerminateDirectFilePlayback() { DirectFilePlaybackManager::Get().Terminate(); }

void InitializerServices::TerminateDirectAudioSequencePlayback()
{
    DirectAudioSequencePlaybackManager::Get().Terminate();
}

void InitializerServices::TerminatePlioxHost() { hbe::PlioxHost::Instance().Terminate(); }
void InitializerServices::TerminateSessionHost() { SessionHost::Instance().Terminate(); }
void InitializerServices::TerminateAudioDevice() { AudioDeviceState::Get().Terminate(); }
void InitializerServices::TerminateXmp() { hbe::XmpMetadata::XmpSystemTerminate(); }

bool InitializerServices::TerminateSettings(Specifier specifier, bool commit)
{
    return ApplicationSettings::Get().Terminate(specifier, commit);
}

void InitializerServices::UnloadXML() { XMLLoader::Unload(); }
void InitializerServices::TerminatePrefsConsole() { PrefsConsoleMgr::Get().Terminate(); }
void InitializerServices::SerializeFavorites() { FavoriteManager::Get().SerializeToDisk(); }
void InitializerServices::SerializePresets() { PresetManager::Get().SerializeToDisk(); }
void InitializerServices::ReleasePreferencesFolder() { ApplicationSettings::Get().ReleasePreferencesFolder(); }
void InitializerServices::TerminateClipboards() { ClipboardManager::Get().Terminate(); }
void InitializerServices::TerminateTemporaryAudio() { hbe::afs::AudioFileSystem::Terminate(); }

} // namespace app
