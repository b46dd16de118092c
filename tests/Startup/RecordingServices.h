#pragma once
// A stand-in for everything the initializer calls: it writes each call, with its arguments, to one
// log (trace lines go to the same log, so their place among the calls shows), and forwards to the
// module's own components except where a test needs to choose the answer.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Startup/InitializerServices.h"
#include "zvcore/debug/Trace.h"

namespace hvtest {

class RecordingServices : public app::InitializerServices, public zvcore::debug::TraceHandler {
public:
    using Base = app::InitializerServices;

    RecordingServices();
    ~RecordingServices() override;

    // Choices of the test.
    /// The settings store that refuses to start, if any.
    std::optional<Specifier> failingSettings;
    /// Stored bool and double preferences of the application settings file, by key.
    std::map<zvcore::UTF16String, bool> boolPrefs;
    std::map<zvcore::UTF16String, double> doublePrefs;
    /// Input formats the session plug-in host reports.
    std::vector<app::SessionExtensions> sessionFormats;
    /// Runs once when the audio device is initialised (a step in the middle of start-up).
    std::function<void()> duringAudioDevice;

    // What happened.
    std::vector<std::string> log;
    /// Full path of the file handed to the machine-specific store ("" for none).
    std::string machineSpecificFile = "<not started>";
    /// Extension and kind ("media", "session", "cd") of each document factory registration, in order.
    std::vector<std::pair<std::string, std::string>> documentFactories;
    std::vector<std::string> assetFactories;

    void HandleTrace(const std::string& line) override;

    void RemoveInterruptedSaves() override;
    void InitializePrefsConsole() override;
    bool LoadXML() override;
    bool AcquirePreferencesFolder() override;
    bool InitializeSettings(bool load, Specifier specifier, zvcore::filesupport::File* file) override;
    bool GetBoolValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool& value,
                      Specifier specifier) override;
    bool GetDoubleValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, double& value,
                        Specifier specifier) override;
    void InitializeProcessBypassedEffects() override;
    void InitializeConsole() override;
    void InitializeUnitTesting() override;
    void RegisterUnitTests() override;
    void RegisterAppConsoleCommands() override;
    void InitializeAudioDevice() override;
    void InstallTransportDocumentAccess() override;
    void InitializeXmp() override;
    void InitializePlioxInfoCache(bool readCache) override;
    bool InitializePlioxHost(const std::vector<hbe::PlioxInfo>* plugins, ProgressCallback progress,
                             PlioxHostCallback hostCallback) override;
    void RegisterDocumentFactory(const zvcore::UTF16String& extension, app::DocumentFactoryFunction function) override;
    void RegisterAssetFactory(const zvcore::UTF16String& extension, app::AssetFactoryFunction function) override;
    void RegisterCrashRecoveryFunctions() override;
    void InitializeSessionPlugInInfoCache(bool readCache) override;
    bool InitializeSessionHost(const std::vector<app::SessionPlugInInfo>* plugins, ProgressCallback progress) override;
    void GetSessionInputExtensions(std::vector<app::SessionExtensions>& formats) override;
    void InitializeClipboards() override;
    void InitializePresets(bool firstTime) override;
    void InitializeFavorites(bool firstTime) override;
    void InitializeAutoSave() override;
    void InitializeTonewise() override;
    void RegisterConsoleCommand(const zvcore::UTF16String& name, const zvcore::UTF16String& help,
                                zvcore::console::CommandCreator creator) override;
    void SetPanMode(int mode) override;
    void SetPanPower(double power) override;
    void SetBlockCacheLimit(int64_t bytes) override;
    void InitializeScriptClasses() override;
    void TerminateScriptClasses() override;

    void TerminateAsyncQueue() override;
    void TerminateUnitTesting() override;
    void TerminateConsole() override;
    void TerminateTonewise() override;
    void TerminateAutoSave() override;
    void TerminateTransport() override;
    void TerminateDirectFilePlayback() override;
    void TerminateDirectAudioSequencePlayback() override;
    void TerminatePlioxHost() override;
    void TerminateSessionHost() override;
    void TerminateAudioDevice() override;
    void TerminateXmp() override;
    bool TerminateSettings(Specifier specifier, bool commit) override;
    void UnloadXML() override;
    void TerminatePrefsConsole() override;
    void SerializeFavorites() override;
    void SerializePresets() override;
    void ReleasePreferencesFolder() override;
    void TerminateClipboards() override;
    void TerminateTemporaryAudio() override;

private:
    zvcore::debug::TraceHandler* previousHandler_;
};

} // namespace hvtest
