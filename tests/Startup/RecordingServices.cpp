/*
 * Stands in for the services that the initializer calls and writes a line to one log for each
 * call, so a test can compare the order and arguments of start-up and shutdown. Most overrides
 * then forward to Base and the real work is done. The settings files, preference values, session
 * formats and factory registrations are not forwarded: they are answered from members or merely
 * recorded. While the object lives it is also the master trace handler, so trace messages appear
 * in the same log, between the calls that surround them.
 */
#include "RecordingServices.h"

#include "CD/CDDocumentFactory.h"
#include "Console/PlayerConsoleCommands.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Session/SessionOpener.h"
#include "zvcore/filesupport/File.h"

namespace hvtest {

namespace {

const char* SpecifierName(app::InitializerServices::Specifier specifier)
{
    switch (specifier) {
    case app::ApplicationSettings::ApplicationSettingsFile: return "App";
    case app::ApplicationSettings::NonExportableSettingsFile: return "NonExportable";
    case app::ApplicationSettings::MachineSpecificSettingsFile: return "MachineSpecific";
    }
    // Reached only for a value that is none of the three, so the log shows a question mark and not
    // the name of a wrong file.
    return "?";
}

const char* Bool(bool value) { return value ? "true" : "false"; }

using DocumentFunction = void (*)(boost::intrusive_ptr<app::AssetSpecifier>,
                                  std::vector<boost::intrusive_ptr<app::Document>>&, hbe::ExtendedErrorInfo&,
                                  std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*,
                                  const app::AssetCreationParams&);

// Called qualified: an unqualified call would look into the function's argument types, some of
// which are only declared here.
std::string DocumentFactoryKind(const app::DocumentFactoryFunction& function)
{
    // Gives null unless the object holds a plain function pointer of exactly this signature. A
    // lambda or bound object therefore ends up as "other" on the last line, and an object holding
    // nothing as "empty".
    const DocumentFunction* target = function.target<DocumentFunction>();
    if (target && *target == &app::DocumentUtils::CreateMediaDocuments)
        return "media";
    if (target && *target == &app::session::SessionOpener::CreateDocument)
        return "session";
    if (target && *target == &app::CDDocumentFactory::CreateDocument)
        return "cd";
    return function.empty() ? "empty" : "other";
}

} // namespace

// Installing returns the handler that was active before, and the destructor puts it back. Objects
// that overlap must be destroyed in reverse order: if A is created before B but destroyed first,
// B's destructor reinstalls the dead A.
RecordingServices::RecordingServices() : previousHandler_(zvcore::debug::InstallMasterTraceHandler(this)) {}

RecordingServices::~RecordingServices() { zvcore::debug::InstallMasterTraceHandler(previousHandler_); }

// For "<12> <Startup> <5> Ready\r\n" the channel starts at 6 and ends at 13, the message starts at
// 19 and has 26 - 19 - 2 = 5 characters, and the log gets "trace Startup: Ready". The layout is
// assumed, not checked.
void RecordingServices::HandleTrace(const std::string& line)
{
    // "<thread> <channel> <5> message\r\n": keep channel and message.
    const size_t channelStart = line.find("> <") + 3;
    const size_t channelEnd = line.find('>', channelStart);
    // The search starts after the channel's closing bracket because that bracket is followed by a
    // space too. Starting on it would keep "<5> " as part of the message.
    const size_t messageStart = line.find("> ", channelEnd + 1) + 2;
    log.push_back("trace " + line.substr(channelStart, channelEnd - channelStart) + ": " +
                  line.substr(messageStart, line.size() - messageStart - 2));
}

void RecordingServices::RemoveInterruptedSaves()
{
    // Written before the call is forwarded, as in the other forwarding overrides, so traces that
    // the call produces come after its own line.
    log.push_back("SafeSave::RemoveLeftovers temporary folders");
    Base::RemoveInterruptedSaves();
}

void RecordingServices::InitializePrefsConsole()
{
    log.push_back("PrefsConsoleMgr::Initialize");
    Base::InitializePrefsConsole();
}

bool RecordingServices::LoadXML()
{
    log.push_back("XMLLoader::Load");
    // The caller gets Base's own result; there is no member here with which a test can force a
    // failure, as there is for the settings files.
    return Base::LoadXML();
}

bool RecordingServices::AcquirePreferencesFolder()
{
    log.push_back("ApplicationSettings::AcquirePreferencesFolder");
    return Base::AcquirePreferencesFolder();
}

// Opens no settings file. The result depends only on failingSettings: if a test sets it to the
// machine-specific file, that call returns false and those for the other two return true.
bool RecordingServices::InitializeSettings(bool load, Specifier specifier, zvcore::filesupport::File* file)
{
    log.push_back(std::string("ApplicationSettings::Initialize ") + Bool(load) + " " + SpecifierName(specifier) +
                  (file ? " file" : " none"));
    // Only this file's path is kept. The log line says no more than "file" or "none", and a null
    // file resets the path to empty.
    if (specifier == app::ApplicationSettings::MachineSpecificSettingsFile)
        machineSpecificFile = file ? zvcore::UTF16to8(file->FullPath()) : "";
    return failingSettings != specifier;
}

// Answers from boolPrefs by key alone. Section and specifier are only logged, so the same key in
// two sections gives the same answer.
bool RecordingServices::GetBoolValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool& value,
                                     Specifier specifier)
{
    log.push_back("GetValue<bool> " + zvcore::UTF16to8(section) + " " + zvcore::UTF16to8(key) + " " +
                  SpecifierName(specifier));
    auto it = boolPrefs.find(key);
    // A key the test did not set leaves value untouched and returns false, so a default that the
    // caller put there survives.
    if (it == boolPrefs.end())
        return false;
    value = it->second;
    return true;
}

bool RecordingServices::GetDoubleValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                                       double& value, Specifier specifier)
{
    log.push_back("GetValue<double> " + zvcore::UTF16to8(section) + " " + zvcore::UTF16to8(key) + " " +
                  SpecifierName(specifier));
    // Doubles have a map of their own: a key set only in boolPrefs is not found here.
    auto it = doublePrefs.find(key);
    if (it == doublePrefs.end())
        return false;
    value = it->second;
    return true;
}

void RecordingServices::InitializeProcessBypassedEffects()
{
    log.push_back("PrefUtils::InitializeProcessBypassedEffectsDuringPlayback");
    Base::InitializeProcessBypassedEffects();
}

void RecordingServices::InitializeConsole()
{
    log.push_back("console::Initialize");
    Base::InitializeConsole();
}

void RecordingServices::InitializeUnitTesting()
{
    log.push_back("zvunittesting::Initialize");
    Base::InitializeUnitTesting();
}

void RecordingServices::RegisterUnitTests()
{
    log.push_back("Initializer::RegisterUnitTests");
    Base::RegisterUnitTests();
}

void RecordingServices::RegisterAppConsoleCommands()
{
    log.push_back("Initializer::RegisterAppConsoleCommands");
    Base::RegisterAppConsoleCommands();
}

void RecordingServices::InstallTransportDocumentAccess()
{
    log.push_back("Transport::InstallDocumentAccess");
    Base::InstallTransportDocumentAccess();
}

void RecordingServices::InitializeAudioDevice()
{
    log.push_back("AudioDeviceState::Initialize");
    Base::InitializeAudioDevice();
    // An optional hook for the test, skipped when unset. It runs after Base has returned, so
    // whatever it logs stands between this step and the next one.
    if (duringAudioDevice)
        duringAudioDevice();
}

void RecordingServices::InitializeXmp()
{
    log.push_back("XmpMetadata::XmpSystemInitialize");
    Base::InitializeXmp();
}

void RecordingServices::InitializePlioxInfoCache(bool readCache)
{
    log.push_back(std::string("PlioxInfoCache::Initialize ") + Bool(readCache));
    Base::InitializePlioxInfoCache(readCache);
}

bool RecordingServices::InitializePlioxHost(const std::vector<hbe::PlioxInfo>* plugins, ProgressCallback progress,
                                            PlioxHostCallback hostCallback)
{
    // Compares addresses, not contents. "cache-list" means that the caller passed on the very list
    // GetPlioxInfoList refers to; an equal copy or a null pointer is logged as "other". A typical
    // line is "PlioxHost::Initialize cache-list no-progress host".
    log.push_back(std::string("PlioxHost::Initialize ") + (plugins == &GetPlioxInfoList() ? "cache-list" : "other") +
                  (progress.empty() ? " no-progress" : " progress") + (hostCallback.empty() ? " no-host" : " host"));
    return Base::InitializePlioxHost(plugins, progress, hostCallback);
}

void RecordingServices::RegisterDocumentFactory(const zvcore::UTF16String& extension,
                                                app::DocumentFactoryFunction function)
{
    // Not forwarded: the document factory is one per process, and tests choose competing claims.
    documentFactories.emplace_back(zvcore::UTF16to8(extension), hvtest::DocumentFactoryKind(function));
    // Repeated claims on an extension are all kept, in call order, both here and in
    // documentFactories. The quotes keep an empty extension visible.
    log.push_back("DocumentFactory::RegisterFactoryFunction \"" + zvcore::UTF16to8(extension) + "\" " +
                  hvtest::DocumentFactoryKind(function));
}

void RecordingServices::RegisterCrashRecoveryFunctions()
{
    log.push_back("DocumentManager::SetCrashRecoveryFunctions");
    Base::RegisterCrashRecoveryFunctions();
}

// Records the extension and drops the function, so the log shows which extensions were claimed but
// not by what. The real asset factory receives nothing.
void RecordingServices::RegisterAssetFactory(const zvcore::UTF16String& extension, app::AssetFactoryFunction)
{
    assetFactories.push_back(zvcore::UTF16to8(extension));
    log.push_back("AssetFactory::RegisterFactoryFunction \"" + zvcore::UTF16to8(extension) + "\"");
}

void RecordingServices::InitializeSessionPlugInInfoCache(bool readCache)
{
    log.push_back(std::string("SessionPlugInInfoCache::Initialize ") + Bool(readCache));
    Base::InitializeSessionPlugInInfoCache(readCache);
}

bool RecordingServices::InitializeSessionHost(const std::vector<app::SessionPlugInInfo>* plugins,
                                              ProgressCallback progress)
{
    log.push_back(std::string("SessionHost::Initialize ") +
                  (plugins == &GetSessionPlugInInfoList() ? "cache-list" : "other") +
                  (progress.empty() ? " no-progress" : " progress"));
    return Base::InitializeSessionHost(plugins, progress);
}

void RecordingServices::GetSessionInputExtensions(std::vector<app::SessionExtensions>& formats)
{
    log.push_back("SessionHost::GetInputExtensions");
    // Replaces whatever the caller had in the list with the test's own formats, so the result does
    // not depend on installed plug-ins.
    formats = sessionFormats;
}

void RecordingServices::InitializeClipboards()
{
    log.push_back("ClipboardManager::Initialize");
    Base::InitializeClipboards();
}

void RecordingServices::InitializePresets(bool firstTime)
{
    log.push_back(std::string("PresetManager::Initialize ") + Bool(firstTime));
    Base::InitializePresets(firstTime);
}

void RecordingServices::InitializeFavorites(bool firstTime)
{
    log.push_back(std::string("FavoriteManager::Initialize ") + Bool(firstTime));
    Base::InitializeFavorites(firstTime);
}

void RecordingServices::InitializeAutoSave()
{
    log.push_back("autosave::Initialize");
    Base::InitializeAutoSave();
}

void RecordingServices::InitializeTonewise()
{
    log.push_back("Tonewise::InitializeTonewise");
    Base::InitializeTonewise();
}

void RecordingServices::RegisterConsoleCommand(const zvcore::UTF16String& name, const zvcore::UTF16String& help,
                                               zvcore::console::CommandCreator creator)
{
    log.push_back("RegisterCommand " + zvcore::UTF16to8(name));
    // The creator is moved because this is its last use. The help text is forwarded but not
    // logged.
    Base::RegisterConsoleCommand(name, help, std::move(creator));
}

void RecordingServices::SetPanMode(int mode)
{
    log.push_back("hbe::SetPanMode " + std::to_string(mode));
    // Forwarded, so the back end's mode really changes and stays changed after this object is
    // gone.
    Base::SetPanMode(mode);
}

void RecordingServices::SetPanPower(double power)
{
    // to_string writes a double with six decimals, so -4.5 is logged as "hbe::SetPanPower
    // -4.500000", and an expected line must be spelled that way.
    log.push_back("hbe::SetPanPower " + std::to_string(power));
    Base::SetPanPower(power);
}

void RecordingServices::SetBlockCacheLimit(int64_t bytes)
{
    log.push_back("hbe::SetBlockCacheLimit " + std::to_string(bytes));
    Base::SetBlockCacheLimit(bytes);
}

void RecordingServices::InitializeScriptClasses()
{
    log.push_back("zvscripting::InitializeScripting");
    Base::InitializeScriptClasses();
}

void RecordingServices::TerminateScriptClasses()
{
    log.push_back("zvscripting::TerminateScripting");
    Base::TerminateScriptClasses();
}

void RecordingServices::TerminateAsyncQueue()
{
    log.push_back("AsyncQueueManager::Shutdown");
    Base::TerminateAsyncQueue();
}

void RecordingServices::TerminateUnitTesting()
{
    log.push_back("zvunittesting::Terminate");
    Base::TerminateUnitTesting();
}

void RecordingServices::TerminateConsole()
{
    log.push_back("console::Terminate");
    Base::TerminateConsole();
}

void RecordingServices::TerminateTonewise()
{
    log.push_back("Tonewise::TerminateTonewise");
    Base::TerminateTonewise();
}

void RecordingServices::TerminateAutoSave()
{
    log.push_back("autosave::Terminate");
    Base::TerminateAutoSave();
}

void RecordingServices::TerminateTransport()
{
    // The log text names the underlying action and not the override, so expected logs must use
    // this wording and not TerminateTransport.
    log.push_back("Transport::SetPlayer none");
    Base::TerminateTransport();
}

void RecordingServices::TerminateDirectFilePlayback()
{
    log.push_back("DirectFilePlaybackManager::Terminate");
    Base::TerminateDirectFilePlayback();
}

void RecordingServices::TerminateDirectAudioSequencePlayback()
{
    log.push_back("DirectAudioSequencePlaybackManager::Terminate");
    Base::TerminateDirectAudioSequencePlayback();
}

void RecordingServices::TerminatePlioxHost()
{
    // Base is called here because InitializePlioxHost forwards too; with only the log line, a host
    // started by one test would still be running in the next.
    log.push_back("PlioxHost::Terminate");
    Base::TerminatePlioxHost();
}

void RecordingServices::TerminateSessionHost()
{
    log.push_back("SessionHost::Terminate");
    Base::TerminateSessionHost();
}

void RecordingServices::TerminateAudioDevice()
{
    log.push_back("AudioDeviceState::Terminate");
    Base::TerminateAudioDevice();
}

void RecordingServices::TerminateXmp()
{
    log.push_back("XmpMetadata::XmpSystemTerminate");
    Base::TerminateXmp();
}

// Only logs, to match InitializeSettings, which opens nothing: forwarding would terminate a file
// this object never initialized. The commit flag shows up in the log but has no effect, and the
// result is true even for the file named by failingSettings.
bool RecordingServices::TerminateSettings(Specifier specifier, bool commit)
{
    log.push_back(std::string("ApplicationSettings::Terminate ") + SpecifierName(specifier) + " " + Bool(commit));
    return true;
}

void RecordingServices::UnloadXML()
{
    log.push_back("XMLLoader::Unload");
    Base::UnloadXML();
}

void RecordingServices::TerminatePrefsConsole()
{
    log.push_back("PrefsConsoleMgr::Terminate");
    Base::TerminatePrefsConsole();
}

void RecordingServices::SerializeFavorites()
{
    log.push_back("FavoriteManager::SerializeToDisk");
    // Unlike TerminateSettings, this and SerializePresets do run Base, so tests should expect its
    // effects as well as the log line.
    Base::SerializeFavorites();
}

void RecordingServices::SerializePresets()
{
    log.push_back("PresetManager::SerializeToDisk");
    Base::SerializePresets();
}

void RecordingServices::ReleasePreferencesFolder()
{
    log.push_back("ApplicationSettings::ReleasePreferencesFolder");
    // Must stay forwarded as long as AcquirePreferencesFolder is, or what Base acquired there
    // would not be given back.
    Base::ReleasePreferencesFolder();
}

void RecordingServices::TerminateClipboards()
{
    log.push_back("ClipboardManager::Terminate");
    Base::TerminateClipboards();
}

void RecordingServices::TerminateTemporaryAudio()
{
    log.push_back("AudioFileSystem::Terminate");
    Base::TerminateTemporaryAudio();
}

} // namespace hvtest
