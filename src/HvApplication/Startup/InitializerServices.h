#pragma once
// Everything app::Initializer calls, one virtual operation per call. The default forwards each to
// the module's own singleton; a test derives from it to watch the exact sequence or to stand in for
// a component.

#include <string>
#include <vector>

#include <boost/function.hpp>

#include "Asset/AssetFactory.h"
#include "Document/DocumentFactory.h"
#include "Preferences/ApplicationSettings.h"
#include "SessionHost/SessionPlugInInfo.h"
#include "hbe/PlioxHost.h"
#include "zvcore/UTF16String.h"
#include "zvcore/console/Console.h"

namespace app {

class InitializerServices {
public:
    using Specifier = ApplicationSettings::SettingsFileSpecifier;
    using ProgressCallback = boost::function<void(const zvcore::UTF16String&)>;
    using PlioxHostCallback = boost::function<bool(const std::string&)>;

    /// The services that reach the module's singletons.
    static InitializerServices& Default();

    InitializerServices() = default;
    virtual ~InitializerServices() = default;

    // Start-up, in the order the initializer calls them.
    /// Removes the temporary files that saves killed before their commit left in the temporary
    /// folder, the folders directly in it and the recovery folder; a save still running keeps its.
    virtual void RemoveInterruptedSaves();
    virtual void InitializePrefsConsole();
    virtual bool LoadXML();
    virtual bool AcquirePreferencesFolder();
    virtual bool InitializeSettings(bool load, Specifier specifier, zvcore::filesupport::File* file);
    virtual bool GetBoolValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool& value,
                              Specifier specifier);
    virtual bool GetDoubleValue(const zvcore::UTF16String& section, const zvcore::UTF16String& key, double& value,
                                Specifier specifier);
    virtual void InitializeProcessBypassedEffects();
    virtual void InitializeConsole();
    virtual void InitializeUnitTesting();
    virtual void RegisterUnitTests();
    virtual void RegisterAppConsoleCommands();
    virtual void InitializeAudioDevice();
    /// Lets the transport ask the active document (its rate, channel selection, rack).
    virtual void InstallTransportDocumentAccess();
    virtual void InitializeXmp();
    virtual void InitializePlioxInfoCache(bool readCache);
    virtual const std::vector<hbe::PlioxInfo>& GetPlioxInfoList();
    virtual bool InitializePlioxHost(const std::vector<hbe::PlioxInfo>* plugins, ProgressCallback progress,
                                     PlioxHostCallback hostCallback);
    virtual void RegisterDocumentFactory(const zvcore::UTF16String& extension, DocumentFactoryFunction function);
    virtual void RegisterAssetFactory(const zvcore::UTF16String& extension, AssetFactoryFunction function);
    /// Hands the document manager what the document kinds do when it reopens recovery files.
    virtual void RegisterCrashRecoveryFunctions();
    /// The functions through which sessions open and make waveform documents.
    virtual void RegisterSessionServices();
    virtual void InitializeSessionPlugInInfoCache(bool readCache);
    virtual const std::vector<SessionPlugInInfo>& GetSessionPlugInInfoList();
    virtual bool InitializeSessionHost(const std::vector<SessionPlugInInfo>* plugins, ProgressCallback progress);
    virtual void GetSessionInputExtensions(std::vector<SessionExtensions>& formats);
    virtual void InitializeClipboards();
    virtual void InitializePresets(bool firstTime);
    virtual void InitializeFavorites(bool firstTime);
    virtual void InitializeAutoSave();
    virtual void InitializeTonewise();
    virtual void RegisterConsoleCommand(const zvcore::UTF16String& name, const zvcore::UTF16String& help,
                                        zvcore::console::CommandCreator creator);
    virtual void SetPanMode(int mode);
    virtual void SetPanPower(double power);
    /// The bound of the back end's cache of audio read from files, in bytes.
    virtual void SetBlockCacheLimit(int64_t bytes);
    /// Last: every script class's definition and first instance (a dispatcher that connects to
    /// the document manager, say), made once everything the classes reach is up.
    virtual void InitializeScriptClasses();

    // Shut-down, in the order the initializer calls them.
    /// First: the script classes' first instances let go while what they hold is still up.
    virtual void TerminateScriptClasses();
    virtual void TerminateAsyncQueue();
    virtual void TerminateUnitTesting();
    virtual void TerminateConsole();
    virtual void TerminateTonewise();
    virtual void TerminateAutoSave();
    /// Unbinds the transport's player while the players' owners are still there.
    virtual void TerminateTransport();
    virtual void TerminateDirectFilePlayback();
    virtual void TerminateDirectAudioSequencePlayback();
    virtual void TerminatePlioxHost();
    virtual void TerminateSessionHost();
    virtual void TerminateAudioDevice();
    virtual void TerminateXmp();
    virtual bool TerminateSettings(Specifier specifier, bool commit);
    virtual void UnloadXML();
    virtual void TerminatePrefsConsole();
    virtual void SerializeFavorites();
    virtual void SerializePresets();
    virtual void ReleasePreferencesFolder();
    virtual void TerminateClipboards();
    /// Removes the run's temporary audio folder and earlier runs' folders nobody holds.
    virtual void TerminateTemporaryAudio();
};

} // namespace app
