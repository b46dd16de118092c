/*
 * Checks that the application's start-up and shut-down sequences run the right steps in the right
 * order and react correctly to flags, preferences, files and failures. Most tests drive an
 * initializer over recording services, which log each step as one line of text, and then compare
 * that log, or a slice of it, with the expected lines. Trace messages land in the same log, so the
 * fixture has to enable their channels before a start. One test runs the sequence over the
 * module's real components and asks each subsystem for its state. Preferences, files and failures
 * must be set up before the start, and each start is paired with a terminate.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "hbe/AudioSourceBlock.h"

#include "Asset/AssetFactory.h"
#include "Batch/Actions/BatchActionManager.h"
#include "Asset/PlioxAssetFactory.h"
#include "CD/CDDocumentFactory.h"
#include "Constants/PreferenceKeys.h"
#include "Document/DocumentFactory.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Preferences/PrefsConsoleMgr.h"
#include "RecordingServices.h"
#include "Startup/Initializer.h"
#include "TempFolders.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/PanLaw.h"
#include "hbe/PlioxHost.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/console/Console.h"
#include "zvcore/threads/Gate.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvunittesting/UnitTesting.h"

namespace {

using app::Initializer;
using hvtest::RecordingServices;
using Log = std::vector<std::string>;

// Gives each test fresh folders, a fresh recording log and an initializer that has not been
// started. Tests change the public fields of the services first, then call Start, then read the
// log and the progress texts.
class StartupSequence : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // The base set-up runs first here and its tear-down runs last below, so the trace channels
        // are changed only while the isolated folders are in place.
        hvtest::IsolatedFolders::SetUp();
        zvcore::debug::ClearTraceChannels();
        // The pattern covers both HvLog.Startup and HvLog.Shutdown. Without it the log would hold
        // no trace lines, and the full-sequence comparisons, as well as the slices that end at a
        // trace line, would fail.
        zvcore::debug::EnableTraceChannel("HvLog.*", 5);
    }
    void TearDown() override
    {
        zvcore::debug::ClearTraceChannels();
        hvtest::IsolatedFolders::TearDown();
    }

    // Converts each progress text to UTF-8 and appends it. The list is not cleared here, so a test
    // that starts several times collects the texts of all its runs; the log of the services
    // accumulates in the same way. The last callback answers true to whatever it is asked.
    void Start(unsigned flags = Initializer::kReadStoredState)
    {
        initializer.Initialize(
            flags, [this](const zvcore::UTF16String& text) { progress.push_back(zvcore::UTF16to8(text)); },
            [](const std::string&) { return true; });
    }

    // The place below the common folder where start-up looks for machine-specific settings shared
    // by all users. The file exists only if a test writes it before starting.
    std::filesystem::path SharedMachineSpecificFile() const
    {
        return CommonDir() / "Orvane" / "Halvern" / "1.0" / "MachineSpecificSettings.xml";
    }

    /// The part of the log from the first entry that starts with `from` up to, not including, the
    /// first later entry that starts with `to` (to the end when `to` is empty).
    Log Slice(const std::string& from, const std::string& to = {}) const
    {
        // Searching backwards from position 0 can match only at the start of the entry, which
        // makes this a prefix test.
        auto starts = [](const std::string& entry, const std::string& prefix) { return entry.rfind(prefix, 0) == 0; };
        // When no entry matches, this is the end of the log and the result is an empty slice.
        // Tests use that to assert that a step did or did not happen.
        auto begin = std::find_if(services.log.begin(), services.log.end(),
                                  [&](const std::string& e) { return starts(e, from); });
        auto end = to.empty() ? services.log.end()
                              : std::find_if(begin, services.log.end(), [&](const std::string& e) { return starts(e, to); });
        return Log(begin, end);
    }

    RecordingServices services;
    // Members are built in the order they are declared, so the services must stay above the
    // initializer that is given them; they are also destroyed after it.
    Initializer initializer{services};
    std::vector<std::string> progress;
};

// Compares the whole log, so a step that is added, dropped or moved fails the test and the list
// must be changed with it. No preference is set, which means the values shown are the defaults:
// 536870912 is 512 MiB, and the pan law is mode 1 with power -3.
TEST_F(StartupSequence, InitializeRunsEveryStepInOrder)
{
    Start();
    const Log expected = {
        "trace HvLog.Startup: HvApplication initialization sequence started...",
        "trace HvLog.Startup: Removing what interrupted saves left in the temporary folders",
        "SafeSave::RemoveLeftovers temporary folders",
        "PrefsConsoleMgr::Initialize",
        "trace HvLog.Startup: Initializing XML Loader",
        "XMLLoader::Load",
        "trace HvLog.Startup: Locking the preferences folder",
        "ApplicationSettings::AcquirePreferencesFolder",
        "trace HvLog.Startup: Initializing Application Settings",
        "ApplicationSettings::Initialize true App none",
        "ApplicationSettings::Initialize true NonExportable none",
        "GetValue<bool> Root.Prefs.AudioDevice UseMachineSpecificPrefsFromCommonDir App",
        "ApplicationSettings::Initialize true MachineSpecific none",
        "PrefUtils::InitializeProcessBypassedEffectsDuringPlayback",
        "trace HvLog.Startup: Intializing zv unit test and console",
        "console::Initialize",
        "zvunittesting::Initialize",
        "Initializer::RegisterUnitTests",
        "Initializer::RegisterAppConsoleCommands",
        "trace HvLog.Startup: Initializing Audio Device",
        "AudioDeviceState::Initialize",
        "Transport::InstallDocumentAccess",
        "trace HvLog.Startup: Initializing XMP System",
        "XmpMetadata::XmpSystemInitialize",
        "trace HvLog.Startup: Initializing PLIOX Host",
        "PlioxInfoCache::Initialize true",
        "PlioxHost::Initialize cache-list progress host",
        "DocumentFactory::RegisterFactoryFunction \"\" media",
        "AssetFactory::RegisterFactoryFunction \"\"",
        "SessionPlugInInfoCache::Initialize true",
        "SessionHost::Initialize cache-list progress",
        "trace HvLog.Startup: Session Host initialization sequence started...",
        "trace HvLog.Startup: Session Host initialization sequence complete.",
        "SessionHost::GetInputExtensions",
        "DocumentFactory::RegisterFactoryFunction \".hvcd\" cd",
        "DocumentManager::SetCrashRecoveryFunctions",
        "trace HvLog.Startup: Initializing Clipboard Manager",
        "ClipboardManager::Initialize",
        "trace HvLog.Startup: Initializing Preset Manager",
        "PresetManager::Initialize false",
        "trace HvLog.Startup: Initializing Favorites Manager",
        "FavoriteManager::Initialize false",
        "trace HvLog.Startup: Initializing AutoSave Manager",
        "autosave::Initialize",
        "trace HvLog.Startup: Initializing Tonewise Sound",
        "Tonewise::InitializeTonewise",
        "trace HvLog.Startup: HvApplication initialization sequence complete.",
        "RegisterCommand Player.SetScrubbingFrameRate",
        "RegisterCommand Player.SetScrubbingFadeLength",
        "RegisterCommand Player.SetScrubbingRequestQueueSize",
        "RegisterCommand Player.SetNumOfflineProcessPrefetchBuffers",
        "RegisterCommand Player.SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback",
        "RegisterCommand Player.SetInputMonitoring",
        "RegisterCommand Player.PlayFileOnDisk",
        "GetValue<bool> Root.Prefs.Multitrack StereoPanModeLogarithmic App",
        "hbe::SetPanMode 1",
        "GetValue<double> Root.Prefs.Multitrack MultitrackPanPower App",
        "hbe::SetPanPower -3.000000",
        "GetValue<double> Root.Prefs.Media AudioBlockCacheMB App",
        "hbe::SetBlockCacheLimit 536870912",
        "trace HvLog.Startup: Initializing the script classes",
        "zvscripting::InitializeScripting",
    };
    EXPECT_EQ(services.log, expected);
    EXPECT_EQ(progress, (std::vector<std::string>{"Audio Device", "XMP", "", "Session", "Session"}));
    initializer.Terminate();
}

// Pins the shut-down order. The three settings stores close in the reverse of the order they
// opened, and the preferences folder is released only after the settings, favorites and presets
// have been dealt with. The background queue goes down ahead of the console, the hosts and the
// audio device.
TEST_F(StartupSequence, TerminateRunsEveryStepInOrder)
{
    Start();
    // Drops the start-up entries so that the comparison below covers shut-down alone.
    services.log.clear();
    initializer.Terminate();
    const Log expected = {
        "trace HvLog.Shutdown: HvApplication termination sequence started...",
        "trace HvLog.Shutdown: Terminating the script classes",
        "zvscripting::TerminateScripting",
        "trace HvLog.Shutdown: Terminating Async Queue Manager",
        "AsyncQueueManager::Shutdown",
        "trace HvLog.Shutdown: Terminating zv unit test and console",
        "zvunittesting::Terminate",
        "console::Terminate",
        "trace HvLog.Shutdown: Terminating Tonewise Sound",
        "Tonewise::TerminateTonewise",
        "trace HvLog.Shutdown: Terminating AutoSave Manager",
        "autosave::Terminate",
        "trace HvLog.Shutdown: Terminating Transport",
        "Transport::SetPlayer none",
        "trace HvLog.Shutdown: Terminating Direct File Playback",
        "DirectFilePlaybackManager::Terminate",
        "DirectAudioSequencePlaybackManager::Terminate",
        "trace HvLog.Shutdown: Terminating PLIOX Host",
        "PlioxHost::Terminate",
        "trace HvLog.Shutdown: Terminating Session Host",
        "SessionHost::Terminate",
        "trace HvLog.Shutdown: Terminating Audio Device",
        "AudioDeviceState::Terminate",
        "trace HvLog.Shutdown: Terminating XMP System",
        "XmpMetadata::XmpSystemTerminate",
        "trace HvLog.Shutdown: Terminating Application Settings",
        "ApplicationSettings::Terminate MachineSpecific true",
        "ApplicationSettings::Terminate NonExportable true",
        "ApplicationSettings::Terminate App true",
        "trace HvLog.Shutdown: Terminating XML Loader",
        "XMLLoader::Unload",
        "PrefsConsoleMgr::Terminate",
        "trace HvLog.Shutdown: Terminating Favorites Manager",
        "FavoriteManager::SerializeToDisk",
        "trace HvLog.Shutdown: Terminating Preset Manager",
        "PresetManager::SerializeToDisk",
        "ApplicationSettings::ReleasePreferencesFolder",
        "trace HvLog.Shutdown: Terminating Clipboard Manager",
        "ClipboardManager::Terminate",
        "trace HvLog.Shutdown: Removing the temporary audio of this run",
        "AudioFileSystem::Terminate",
        "trace HvLog.Shutdown: HvApplication termination sequence complete.",
    };
    EXPECT_EQ(services.log, expected);
}

namespace {

/// Runs until it is cancelled, looking every few milliseconds.
class UntilCancelled : public hbe::AsyncOperation {
public:
    UntilCancelled() : AsyncOperation(u"Waiting...", u"Wait") {}
    // Set inside Process and polled by the test, which may be on another thread, hence atomic.
    std::atomic<bool> inside{false};

protected:
    void Process() override
    {
        inside = true;
        // Nothing opens this gate, so passing through it serves as a short pause between two looks
        // at the cancel request. Without the pause the loop would spin at full speed.
        zvcore::threads::Gate never;
        while (!IsCancelRequested())
            never.PassThrough(2);
    }
};

} // namespace

// Starts a job that ends only by cancellation and lets shut-down cancel it. The job's finished
// slot writes to the same log as the steps, so the position of its entry shows which services were
// still running when it was called.
TEST_F(StartupSequence, TerminateEndsBackgroundWorkWhileTheServicesItsSlotsUseAreUp)
{
    // Marks this thread as the main one before start-up and before the main-thread queue is run
    // from it below.
    zvcore::threads::RegisterMainThread();
    Start();
    boost::intrusive_ptr<UntilCancelled> job(new UntilCancelled);
    job->ConnectToProcessingFinishedSignal(
        [this](hbe::AsyncOperationPtr done) {
            // The console state is read at the moment the slot runs, not when it is connected, so
            // the text shows what the slot could still use.
            services.log.push_back(std::string("finished slot, console ") +
                                   (zvcore::console::IsInitialized() ? "up" : "down") + ", status " +
                                   std::to_string(done->GetOperationStatus()));
        },
        50);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(job, hbe::AsyncQueueManager::kQueue_Normal));
    // Waits until the job is really inside Process, so that shut-down meets a running operation
    // and not one still queued. The time limit turns a job that never starts into a failed
    // assertion instead of a hang.
    ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return job->inside.load(); },
                                                                 std::chrono::seconds(20)));
    services.log.clear();
    initializer.Terminate();
    // The slice ends where the console step begins. Finding exactly these two entries proves that
    // the slot ran after the queue was told to shut down and before the console went away.
    EXPECT_EQ(Slice("AsyncQueueManager::Shutdown", "trace HvLog.Shutdown: Terminating zv unit test"),
              (Log{"AsyncQueueManager::Shutdown", "finished slot, console up, status 3"}));
}

// Runs the same initializer through several start and terminate rounds, so it also relies on a
// start being possible after a terminate. In 0xFFFFFFFE every bit but bit zero is set, giving
// false; in 3 bit zero is set along with another, giving true.
TEST_F(StartupSequence, BitZeroOfTheFlagsDecidesWhetherStoredStateIsRead)
{
    struct Case {
        unsigned flags;
        const char* settings; // the load argument of every settings store
        const char* caches;   // the read argument of both plug-in caches
    } cases[] = {
        {0, "false", "false"},
        {1, "true", "true"},
        {0xFFFFFFFEu, "false", "false"}, // every other bit is ignored
        {3, "true", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        // Entries of the previous round would otherwise satisfy the searches below.
        services.log.clear();
        Start(c.flags);
        // The prefix leaves out the last word of the entry, since only the flag and the store
        // matter here, not whether a file was passed.
        for (const char* store : {"App", "NonExportable", "MachineSpecific"})
            EXPECT_EQ(Slice(std::string("ApplicationSettings::Initialize ") + c.settings + " " + store).size() > 0, true)
                << store;
        EXPECT_FALSE(Slice("PlioxInfoCache::Initialize " + std::string(c.caches)).empty());
        EXPECT_FALSE(Slice("SessionPlugInInfoCache::Initialize " + std::string(c.caches)).empty());
        initializer.Terminate();
    }
}

TEST_F(StartupSequence, SharedMachineSpecificFileIsReadButNeverWrittenBack)
{
    // Must be written before the start, because start-up decides then whether the shared file is
    // used.
    hvtest::WriteFile(SharedMachineSpecificFile(), "<settings/>");
    Start(0); // the preference is absent, so it defaults to looking in the shared folder
    // The path is compared as text, so it is made absolute and normalised first; two spellings of
    // the same file would not be equal.
    const std::string path = std::filesystem::absolute(SharedMachineSpecificFile()).lexically_normal().string();
    EXPECT_EQ(services.machineSpecificFile, path);
    EXPECT_FALSE(Slice("trace HvLog.Startup: Loading machine-specific settings from \"" + path + "\"").empty());
    // The closing word is "file" here and "none" in the plain sequence, which shows that the store
    // was handed the shared file.
    EXPECT_EQ(Slice("ApplicationSettings::Initialize false MachineSpecific").front(),
              "ApplicationSettings::Initialize false MachineSpecific file");

    initializer.Terminate();
    // Only the machine-specific store is closed with false. In a run that uses the store's own
    // file all three are closed with true, as the shut-down sequence above shows.
    EXPECT_EQ(Slice("ApplicationSettings::Terminate", "trace"),
              (Log{"ApplicationSettings::Terminate MachineSpecific false", "ApplicationSettings::Terminate NonExportable true",
                   "ApplicationSettings::Terminate App true"}));
    EXPECT_EQ(hvtest::ReadFile(SharedMachineSpecificFile()), "<settings/>");
}

// Covers both ways of not using the shared file: it is wanted but missing, or present but not
// wanted. The order of the cases matters, because the file written for the second stays in the
// test's folders and would spoil the first if it ran later.
TEST_F(StartupSequence, MachineSpecificFileFallsBackToTheStoresOwnPlace)
{
    struct Case {
        const char* what;
        bool writeSharedFile;
        std::optional<bool> useCommonFolder;
    } cases[] = {
        {"preference true, no shared file", false, true},
        {"preference false, shared file present", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.writeSharedFile)
            hvtest::WriteFile(SharedMachineSpecificFile(), "<settings/>");
        services.log.clear();
        services.boolPrefs.clear();
        if (c.useCommonFolder)
            services.boolPrefs[app::kPref_Device_UseMachineSpecificPrefsFromCommonDir] = *c.useCommonFolder;
        Start();
        EXPECT_EQ(services.machineSpecificFile, "");
        EXPECT_TRUE(Slice("trace HvLog.Startup: Loading machine-specific").empty());
        initializer.Terminate();
        // The store works on its own file in both cases, so it is closed with true and not with
        // the false of a shared file.
        EXPECT_FALSE(Slice("ApplicationSettings::Terminate MachineSpecific true").empty());
    }
}

TEST_F(StartupSequence, ThreeProgressTextsOfItsOwnThenTheSessionHosts)
{
    Start();
    // The session host, handed a copy of the callback, says when its own step starts and ends.
    EXPECT_EQ(progress, (std::vector<std::string>{"Audio Device", "XMP", "", "Session", "Session"}));
    // The empty text comes after the media-import host has started.
    EXPECT_LT(std::find(services.log.begin(), services.log.end(), "PlioxHost::Initialize cache-list progress host"),
              std::find(services.log.begin(), services.log.end(), "DocumentFactory::RegisterFactoryFunction \"\" media"));
    initializer.Terminate();
}

TEST_F(StartupSequence, SessionPlugInsClaimExtensionsBeforeTheCDLayoutFactory)
{
    // Two plug-ins: the first reads ses and hvcd, the second ses again. Registration follows
    // plug-in order, adds the leading dot and keeps duplicates, so .ses appears twice and the
    // session entry for .hvcd comes before the CD one.
    services.sessionFormats = {{{u"ses", u"hvcd"}}, {{u"ses"}}};
    Start();
    EXPECT_EQ(services.documentFactories,
              (std::vector<std::pair<std::string, std::string>>{
                  {"", "media"}, {".ses", "session"}, {".hvcd", "session"}, {".ses", "session"}, {".hvcd", "cd"}}));
    // Session formats add document factories only; the asset side keeps its single fall-back
    // entry.
    EXPECT_EQ(services.assetFactories, std::vector<std::string>{""});
    initializer.Terminate();
}

// A true logarithmic preference gives mode 0, while false or absent gives mode 1. A stored power
// of 0.0 is a real value and is kept; only an absent one becomes -3.0.
TEST_F(StartupSequence, PanLawFollowsThePreferences)
{
    struct Case {
        std::optional<bool> logarithmic;
        std::optional<double> power;
        int mode;
        double expectedPower;
    } cases[] = {
        {true, -4.5, 0, -4.5},
        {false, 0.0, 1, 0.0},
        {std::nullopt, std::nullopt, 1, -3.0},
    };
    for (const Case& c : cases) {
        // Clearing both maps makes an empty optional mean an absent preference instead of the
        // value left by the previous case.
        services.boolPrefs.clear();
        services.doublePrefs.clear();
        if (c.logarithmic)
            services.boolPrefs[app::kPref_Multitrack_StereoPanModeLogarithmic] = *c.logarithmic;
        if (c.power)
            services.doublePrefs[app::kPref_Multitrack_PanPower] = *c.power;
        Start();
        EXPECT_EQ(hbe::GetPanMode(), c.mode);
        EXPECT_EQ(hbe::GetPanPower(), c.expectedPower);
        initializer.Terminate();
    }
}

// The preference is in megabytes and the limit in bytes, so 64 becomes 64 << 20, or 67108864. A
// negative value is replaced by the 512 MiB default and not raised to the minimum, whereas a small
// positive one such as 1 is raised to 16 MiB.
TEST_F(StartupSequence, TheBlockCacheFollowsThePreference)
{
    struct Case {
        std::optional<double> megabytes;
        int64_t bytes;
    } cases[] = {
        {64.0, int64_t(64) << 20},
        {std::nullopt, int64_t(512) << 20},
        {-5.0, int64_t(512) << 20}, // damaged: the default
        {1.0, int64_t(16) << 20},   // at least 16 MiB
    };
    for (const Case& c : cases) {
        services.doublePrefs.clear();
        if (c.megabytes)
            services.doublePrefs[app::kPref_Media_AudioBlockCacheMB] = *c.megabytes;
        Start();
        EXPECT_EQ(hbe::AudioSourceBlock::GetBlockCacheLimit(), c.bytes);
        initializer.Terminate();
    }
    // The limit is static and outlives the fixture. The last case leaves it at 16 MiB, so it is
    // put back for tests that run later in the same process.
    hbe::AudioSourceBlock::SetBlockCacheLimit(hbe::AudioSourceBlock::kDefaultBlockCacheLimit);
}

// Fails the second of the three settings stores, which leaves one started, one failed and one
// never reached. This lets shut-down be checked against all three conditions.
TEST_F(StartupSequence, ASettingsFileThatCannotStartStopsStartUpAndIsNotCommitted)
{
    services.failingSettings = app::ApplicationSettings::NonExportableSettingsFile;
    Start();
    // With no end given, the slice runs to the end of the log, so equality also proves that
    // nothing was logged after the message that start-up stopped.
    EXPECT_EQ(Slice("ApplicationSettings::Initialize true NonExportable"),
              (Log{"ApplicationSettings::Initialize true NonExportable none",
                   "trace HvLog.Startup: Start-up stopped: the settings file \"NonExportableSettings.xml\" could not be "
                   "started"}));
    // The first progress text belongs to the audio device, a step that comes after the settings
    // and is not reached.
    EXPECT_TRUE(progress.empty());

    services.log.clear();
    initializer.Terminate();
    // Only the store that did start is closed with true. The failed one and the one never reached
    // get false, though all three still get their call.
    EXPECT_EQ(Slice("ApplicationSettings::Terminate", "trace"),
              (Log{"ApplicationSettings::Terminate MachineSpecific false",
                   "ApplicationSettings::Terminate NonExportable false", "ApplicationSettings::Terminate App true"}));
    EXPECT_EQ(services.log.back(), "trace HvLog.Shutdown: HvApplication termination sequence complete.");
}

TEST_F(StartupSequence, TraceLinesAppearOnceTheChannelIsEnabled)
{
    // Undoes what the fixture enabled, so that the run begins with tracing off.
    zvcore::debug::ClearTraceChannels();
    // Runs during the audio device step, switching the channel on in the middle of the sequence.
    services.duringAudioDevice = [] { zvcore::debug::EnableTraceChannel("HvLog.Startup", 5); };
    Start();
    std::vector<std::string> traces;
    for (const std::string& entry : services.log)
        if (entry.rfind("trace ", 0) == 0)
            traces.push_back(entry);
    ASSERT_FALSE(traces.empty());
    // The audio device's own trace line came before the channel was enabled and is lost, so the
    // first one recorded is that of the next step. This shows that the channel is checked for each
    // message and not once at the start.
    EXPECT_EQ(traces.front(), "trace HvLog.Startup: Initializing XMP System");
    initializer.Terminate();
}

// Looks at the finished lines as a trace handler receives them, not at the shorter form in the
// recording log. A line has the shape "<thread id> <HvLog.Startup> <5> message" followed by a
// carriage return and a line feed.
TEST_F(StartupSequence, EveryTraceLineHasTheComposedForm)
{
    struct LineCatcher : zvcore::debug::TraceHandler {
        std::vector<std::string> lines;
        void HandleTrace(const std::string& line) override { lines.push_back(line); }
    } catcher;
    // The catcher is a local object, so the previous handler must be put back before the test
    // ends; otherwise the trace system would keep a pointer to a destroyed object.
    zvcore::debug::TraceHandler* previous = zvcore::debug::InstallMasterTraceHandler(&catcher);
    Start();
    initializer.Terminate();
    zvcore::debug::InstallMasterTraceHandler(previous);
    // The prefix stops after "HvLog." so that it fits start-up and shut-down lines alike. It holds
    // this thread's id, so it also requires every line to be traced from the thread that runs the
    // sequence.
    const std::string prefix = "<" + std::to_string(zvcore::threads::GetCurrentThreadID()) + "> <HvLog.";
    // The initializer's, the session host's two and the terminator's.
    ASSERT_EQ(catcher.lines.size(), 16u + 2u + 19u);
    for (const std::string& line : catcher.lines) {
        EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
        EXPECT_NE(line.find("> <5> "), std::string::npos) << line;
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n") << line;
    }
}

// The sequence over the module's own components, as the host runs it.
TEST_F(StartupSequence, RealSequenceBringsTheModuleUpAndDown)
{
    // Built without the recording services, so the log plays no part here and the checks ask the
    // subsystems themselves. The fixture still matters: the settings files are expected in its
    // preferences folder.
    Initializer real;
    std::vector<std::string> texts;
    real.Initialize(
        Initializer::kReadStoredState, [&](const zvcore::UTF16String& text) { texts.push_back(zvcore::UTF16to8(text)); },
        [](const std::string&) { return true; });
    EXPECT_EQ(texts, (std::vector<std::string>{"Audio Device", "XMP", "", "Session", "Session"}));
    EXPECT_TRUE(zvcore::console::IsInitialized());
    EXPECT_TRUE(zvcore::console::CommandRegistry::IsRegistered(u"Player.PlayFileOnDisk"));
    EXPECT_TRUE(zvunittesting::TestRegistry::IsRegistered("HvApplication"));
    EXPECT_TRUE(hbe::XmpMetadata::IsXmpSystemInitialized());
    EXPECT_TRUE(hbe::PlioxHost::Instance().IsInitialized());
    EXPECT_TRUE(app::PrefsConsoleMgr::Get().IsInitialized());

    // A file whose extension has no factory of its own goes to the fall-backs.
    using DocumentFunction = void (*)(boost::intrusive_ptr<app::AssetSpecifier>,
                                      std::vector<boost::intrusive_ptr<app::Document>>&, hbe::ExtendedErrorInfo&,
                                      std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*,
                                      const app::AssetCreationParams&);
    using AssetFunction = void (*)(boost::intrusive_ptr<app::AssetSpecifier>, const app::AssetCreationParams&,
                                   std::vector<boost::intrusive_ptr<app::Asset>>&, hbe::ExtendedErrorInfo&);
    // (Plain comparisons: the function types name types that are only declared here, and gtest's
    // value printers would need them whole.)
    const app::DocumentFactoryFunction document = app::DocumentFactory::Get().FindFactoryFunction(u".xyz");
    // The target lookup yields null unless the stored function has exactly this pointer type. If
    // the signature of a factory function changes, the alias above must change too, or the
    // assertion below fails.
    const DocumentFunction* documentTarget = document.target<DocumentFunction>();
    ASSERT_TRUE(documentTarget != nullptr);
    EXPECT_TRUE(*documentTarget == &app::DocumentUtils::CreateMediaDocuments);
    const app::AssetFactoryFunction asset = app::AssetFactory::Get().FindFactoryFunction(u".xyz");
    const AssetFunction* assetTarget = asset.target<AssetFunction>();
    ASSERT_TRUE(assetTarget != nullptr);
    EXPECT_TRUE(*assetTarget == &app::PlioxAssetFactory::Create);
    // CD layouts have a factory of their own.
    const app::DocumentFactoryFunction cd = app::DocumentFactory::Get().FindFactoryFunction(u".HVCD");
    // The lookup was made with .HVCD although the factory is registered as .hvcd, so this also
    // checks that letter case does not matter.
    const DocumentFunction* cdTarget = cd.target<DocumentFunction>();
    ASSERT_TRUE(cdTarget != nullptr);
    EXPECT_TRUE(*cdTarget == &app::CDDocumentFactory::CreateDocument);

    // Every batch action registered itself while the module loaded: the whole family, in code-unit
    // order. A kind whose class has not landed yet is marked so.
    const struct {
        const char16_t* id;
        // An entry marked false stays in the table but is left out of the expected list, so it
        // must not be registered yet.
        bool landed;
    } kBatchActions[] = {
        {u"AudioComponent", true}, {u"AutoHeal", true}, {u"ConvertSampleType", true}, {u"Copy", true},
        {u"Crop", true}, {u"Cut", true}, {u"Delete", true}, {u"DynamicNoiseRemoval", true},
        {u"EffectsRack", true}, {u"Fade", true}, {u"GenerateNoise", true}, {u"GenerateSpeech", true},
        {u"GenerateTones", true}, {u"InsertSilence", true}, {u"Invert", true}, {u"MixPaste", true},
        {u"NewFileType", true}, {u"NoiseReduction", true}, {u"Normalize", true}, {u"Paste", true},
        {u"Reverse", true}, {u"SetChannelsType", true}, {u"SetSelectionType", true}, {u"Silence", true},
        {u"SimpleAmplify", true},
    };
    std::vector<zvcore::UTF16String> expectedActions, registeredActions;
    for (const auto& action : kBatchActions)
        if (action.landed)
            expectedActions.push_back(action.id);
    app::BatchActionManager::Get().GetRegisteredBatchActions(registeredActions);
    // Compares order as well as content, so a new batch action has to be added to the table at its
    // sorted place.
    EXPECT_EQ(registeredActions, expectedActions);
    // Checks the table itself, so that a misplaced row shows up as such. The ids are turned into
    // strings because comparing the raw pointers would order addresses, not text.
    EXPECT_TRUE(std::is_sorted(std::begin(kBatchActions), std::end(kBatchActions), [](const auto& a, const auto& b) {
        return zvcore::UTF16String(a.id) < zvcore::UTF16String(b.id);
    }));

    zvcore::oUTF16StringStream out;
    // Goes through the command registry with a line of text, as typed input would, which proves
    // that the command is not only registered but can be parsed and run.
    EXPECT_TRUE(zvcore::console::CommandRegistry::ExecuteLine(u"Player.SetInputMonitoring 1", out));
    EXPECT_EQ(out.str(), u"Success.\r\n");

    real.Terminate();
    // The same subsystems that were up after the start must all report being down, so a terminate
    // step that is dropped shows here even though nothing is logged.
    EXPECT_FALSE(zvcore::console::IsInitialized());
    EXPECT_FALSE(zvunittesting::IsInitialized());
    EXPECT_FALSE(hbe::XmpMetadata::IsXmpSystemInitialized());
    EXPECT_FALSE(hbe::PlioxHost::Instance().IsInitialized());
    EXPECT_FALSE(app::PrefsConsoleMgr::Get().IsInitialized());
    // A first run writes the three settings files.
    for (const char* name : {"ApplicationSettings.xml", "NonExportableSettings.xml", "MachineSpecificSettings.xml"})
        EXPECT_TRUE(std::filesystem::exists(PrefsDir() / name)) << name;
}

TEST_F(StartupSequence, AnEmptyProgressCallbackIsRefused)
{
    // Calling an empty boost function throws bad_function_call, and the exception must leave
    // Initialize instead of being swallowed.
    EXPECT_THROW(initializer.Initialize(Initializer::kReadStoredState, {}, {}), boost::bad_function_call);
    // The start was cut short by the exception, so this also exercises shut-down after a partial
    // start.
    initializer.Terminate();
}

} // namespace
