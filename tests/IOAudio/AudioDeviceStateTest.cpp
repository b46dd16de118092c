// The audio hardware restored from the machine-specific settings and saved again, and the alerts
// of what could not be restored.

#include <chrono>
#include <string>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "IO/Audio/AudioDeviceState.h"
#include "IO/Audio/AudioDeviceStateSignals.h"
#include "Preferences/ApplicationSettings.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/threads/ScopedManualClock.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::ApplicationSettings;
using app::AudioDeviceState;
using zvcore::UTF16String;

// The store that the fixture initialises, clears and terminates, and that Store and Stored go
// through.
constexpr auto kMachine = ApplicationSettings::MachineSpecificSettingsFile;
const UTF16String kSection = u"Root.Prefs.AudioDevice";
const UTF16String kSettingsKey = u"hbe.io.audio.settings";
const UTF16String kInputMapKey = u"hbe.io.audio.device.inputchannelmap";
const UTF16String kOutputMapKey = u"hbe.io.audio.device.outputchannelmap";
const UTF16String kDriverKey = u"CurrentDeviceDriverClassID";
// The library's settings text once the default device has loaded with its own rate and block size.
const UTF16String kDefaultSettings = u"device=Default Output;rate=44100;blocksize=512";

// The alert texts are compared whole, so a change of wording in the product has to be made here
// too.
const std::string kChanged = "Your system's audio hardware settings have changed. Would you like to review "
                             "Halvern's audio hardware preferences?";
const std::string kOutputFailed =
    "Loading the default output device failed. Would you like to review Halvern's audio hardware preferences?";
// The reason is set in as it stands and has to bring its own full stop, as in "The audio device
// reported error 12."
std::string DevicesFailed(const std::string& reason)
{
    return "Loading the default input and output devices failed: " + reason +
           " Would you like to review Halvern's audio hardware preferences?";
}

// A test stores settings, sets the errors the device library is to simulate, starts
// AudioDeviceState and runs the main thread's loop to collect the alerts. The settings, the device
// library and the device state are shared by the whole process, so SetUp and TearDown put them
// back to a known state. The table tests also call both between rows.
class AudioDeviceStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        settings_.Initialize(false, kMachine, nullptr);
        // The store outlives a Terminate: start from nothing saved.
        for (const UTF16String* key : {&kSettingsKey, &kInputMapKey, &kOutputMapKey, &kDriverKey})
            settings_.RemoveKey(kSection, *key, nullptr, kMachine);
        // Three channels each way and two rates: the rows that ask for channel 7 or for a rate of
        // 96000 depend on these lists.
        zvaudiodevice::DeviceDescription device;
        device.name = u"Studio Interface";
        device.inputChannelNames = {u"In 1", u"In 2", u"In 3"};
        device.outputChannelNames = {u"Out 1", u"Out 2", u"Out 3"};
        device.supportedSampleRates = {44100.0f, 48000.0f};
        device.sampleRate = 44100.0f;
        // The save tests expect this identifier back as that of the stored driver.
        device.driverClassID = 0x41534951;
        zvaudiodevice::InstallDevice(&device);
        // An alert that does not ask a question gets " (no)" added, so a wrong flag shows up as a
        // wrong text. Assigning to the scoped connection drops the previous one, so a repeated
        // SetUp does not hear an alert twice.
        alerts_ = AudioDeviceState::Get().GetAlertMessageSignal().connect(
            [this](const UTF16String& message, bool ask) { heard_.push_back(zvcore::UTF16to8(message) + (ask ? "" : " (no)")); });
    }
    void TearDown() override
    {
        // The device state goes first because its shutdown writes to the settings store, which is
        // terminated last.
        Terminate();
        zvaudiodevice::SimulateErrors({});
        // A test may have restored a block size of 256, and the library would keep it for the next
        // test.
        zvaudiodevice::SetFramesPerCallback(512);
        const zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        zvaudiodevice::InstallDevice(&device);
        settings_.Terminate(kMachine, false);
    }

    void Store(const UTF16String& key, const UTF16String& value)
    {
        // A failed assertion here leaves this helper and not the test that called it, which goes
        // on with the failure recorded.
        ASSERT_TRUE(settings_.SetValue<UTF16String>(kSection, key, value, nullptr, kMachine));
    }
    std::string Stored(const UTF16String& key)
    {
        UTF16String value;
        // A missing key reads as "<absent>", which tells it apart from a key stored with an empty
        // value.
        return settings_.GetValue<UTF16String>(kSection, key, value, kMachine) ? zvcore::UTF16to8(value) : "<absent>";
    }
    void Initialize()
    {
        AudioDeviceState::Get().Initialize();
        // Set after the call, so a start that throws is not followed by a Terminate.
        initialized_ = true;
    }
    void Terminate()
    {
        // Terminate may be called twice: TearDown runs it again after a test has already shut the
        // state down.
        if (initialized_)
            AudioDeviceState::Get().Terminate();
        initialized_ = false;
    }
    /// The alerts the loop delivers within a retry and a bit.
    std::vector<std::string> Pump()
    {
        zvcore::threads::MainThreadQueue::Get().RunFor(std::chrono::milliseconds(250));
        std::vector<std::string> heard;
        // The swap empties heard_, so each call returns the alerts that came since the last one.
        heard.swap(heard_);
        return heard;
    }
    // The current device is used without a null check, so one has to be installed.
    static std::string CurrentDevice() { return zvcore::UTF16to8(zvaudiodevice::GetCurrentDevice()->GetName()); }

    ApplicationSettings& settings_ = ApplicationSettings::Get();
    // Time stands under the test's control, so the retries need no real waiting.
    zvcore::threads::ScopedManualClock clock_;
    boost::signals2::scoped_connection alerts_;
    std::vector<std::string> heard_;
    bool initialized_ = false;
};

TEST_F(AudioDeviceStateTest, RestoresTheSavedSettingsOrLoadsTheDefaultDevice)
{
    using Errors = zvaudiodevice::SimulatedErrors;
    // "Studio Interface" is what SetUp installs. A row that expects it after a failed load shows
    // that the installed device was left in place.
    const std::string studio = "Studio Interface", standard = "Default Output";
    const std::string defaults = zvcore::UTF16to8(kDefaultSettings), restored = "device=Studio Interface";
    struct Row {
        const char* what;
        const char16_t* settings; ///< null: none stored
        // Three codes in order: for restoring the settings, for loading the default device and for
        // the group change. A restore code of 6 still restores but alerts, 4 alerts that the
        // default output failed, and -1 falls back to the default device without an alert unless
        // that load fails too.
        Errors errors;
        std::string device;     ///< the current device afterwards
        std::string ioSettings; ///< the library's settings afterwards; empty: not looked at
        std::vector<std::string> alerts;
    } rows[] = {
        {"nothing saved", nullptr, {}, standard, defaults, {}},
        {"nothing saved, the load fails", nullptr, {0, 12, 0}, studio, "", {DevicesFailed("The audio device reported error 12.")}},
        {"nothing saved, the group change fails", nullptr, {0, 0, -1}, standard, defaults,
         {DevicesFailed("No audio device is available.")}},
        {"restored", u"device=Studio Interface", {}, studio, restored, {}},
        {"restored, the hardware changed", u"device=Studio Interface", {6, 0, 0}, studio, restored, {kChanged}},
        {"the default output failed", u"device=Studio Interface", {4, 0, 0}, studio, "", {kOutputFailed}},
        {"another failure: the default loads", u"device=Studio Interface", {-1, 0, 0}, standard, defaults, {}},
        {"another failure, and the load fails", u"device=Studio Interface", {-1, 4, 0}, studio, "", {kOutputFailed}},
        {"unreadable settings", u"device Studio Interface", {}, standard, defaults, {}},
        {"a rate the device does not offer", u"device=Studio Interface;rate=96000", {}, standard, defaults, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The framework has already run SetUp once, so the row first closes that state and then
        // starts afresh.
        TearDown();
        SetUp();
        if (row.settings)
            Store(kSettingsKey, row.settings);
        // Set after SetUp, so that installing the device is not affected, and before the start
        // that is to meet the errors.
        zvaudiodevice::SimulateErrors(row.errors);
        Initialize();
        // Nothing reaches the user interface from inside start-up.
        EXPECT_TRUE(heard_.empty());
        EXPECT_EQ(Pump(), row.alerts);
        EXPECT_EQ(CurrentDevice(), row.device);
        // Rows with an empty text leave the library's settings unchecked.
        if (!row.ioSettings.empty())
            EXPECT_EQ(zvcore::UTF16to8(zvaudiodevice::GetIOSettings()), row.ioSettings);
    }
    // The restored rate is the device's.
    TearDown();
    SetUp();
    // Both values differ from what SetUp and TearDown set (44100 and 512), so neither can be a
    // leftover.
    Store(kSettingsKey, u"device=Studio Interface;rate=48000;blocksize=256");
    Initialize();
    EXPECT_EQ(zvaudiodevice::GetCurrentDevice()->GetSampleRate(), 48000.0);
    EXPECT_EQ(zvaudiodevice::GetFramesPerCallback(), 256);
}

TEST_F(AudioDeviceStateTest, ChannelMapsComeBackOnlyInPairs)
{
    // A map is one "channel:layout" entry for each position, separated by bars. For "0:|1:5|2:7"
    // the first position has no layout and is skipped, channels 1 and 2 move down to the first two
    // positions, and the third is left with channel 0 and no layout: {1, 2, 0}, saved as
    // "1:5|2:7|0:". One channel the device lacks discards the whole map.
    struct Row {
        const char* what;
        const char16_t* input;  ///< null: none stored
        const char16_t* output; ///< null: none stored
        int32_t restoreCode;
        std::vector<int32_t> inputChannels; ///< empty: the device's own map stays
        std::string savedInput;
    } rows[] = {
        {"both maps", u"0:1|1:2", u"2:100|0:101", 0, {0, 1}, "0:1|1:2"},
        {"both maps, the hardware changed", u"2:5", u"0:100", 6, {2}, "2:5"},
        {"only the input map", u"0:1|1:2", nullptr, 0, {}, "0:128|1:129|2:130"},
        {"only the output map", nullptr, u"0:100", 0, {}, "0:128|1:129|2:130"},
        // Positions without a layout are skipped and later ones move down; the count stays.
        {"a position without layout", u"0:|1:5|2:7", u"0:100", 0, {1, 2, 0}, "1:5|2:7|0:"},
        {"numbers that do not read", u"x:1|1:y|2:3", u"0:100", 0, {2, 0, 0}, "2:3|0:|0:"},
        // Counting ends at the first empty position: what follows it is not read.
        {"an empty position", u"1:4||2:3", u"0:100", 0, {1}, "1:4"},
        {"a channel the device lacks", u"0:1|7:2", u"0:100", 0, {}, "0:128|1:129|2:130"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        // The maps are tried on the three-channel device, so the restore has to name it.
        Store(kSettingsKey, u"device=Studio Interface");
        if (row.input)
            Store(kInputMapKey, row.input);
        if (row.output)
            Store(kOutputMapKey, row.output);
        zvaudiodevice::SimulateErrors({row.restoreCode, 0, 0});
        Initialize();
        const zvaudiodevice::DeviceChannelMap input = zvaudiodevice::GetDeviceChannelMap(true);
        // With one map missing or unusable the device keeps its own order of three channels.
        if (row.inputChannels.empty())
            EXPECT_EQ(input.GetChannels(), (std::vector<int32_t>{0, 1, 2}));
        else
            EXPECT_EQ(input.GetChannels(), row.inputChannels);
        // Saving writes the input map to the key the row stored, so the text read next is the map
        // in use and not the row's input.
        AudioDeviceState::Get().SaveIOSettings(0x41534951);
        EXPECT_EQ(Stored(kInputMapKey), row.savedInput);
    }
}

TEST_F(AudioDeviceStateTest, SavesTheDeviceAtShutDown)
{
    // Nothing is stored yet, so this is the built-in identifier. After the shutdown below, the
    // saved device's identifier takes its place.
    EXPECT_EQ(AudioDeviceState::Get().GetDefaultDeviceDriverIdentifier(), 0x6D6D6520u);
    Store(kSettingsKey, u"device=Studio Interface;rate=48000");
    Initialize();
    // The shutdown does the saving: no map was stored before it, yet both are there afterwards.
    Terminate();
    EXPECT_EQ(Stored(kSettingsKey), "device=Studio Interface;rate=48000");
    EXPECT_EQ(Stored(kInputMapKey), "0:128|1:129|2:130");
    EXPECT_EQ(Stored(kOutputMapKey), "0:128|1:129|2:130");
    EXPECT_EQ(AudioDeviceState::Get().GetDefaultDeviceDriverIdentifier(), 0x41534951u);

    // What was saved restores the same device on the next start, with no alert.
    Initialize();
    EXPECT_TRUE(Pump().empty());
    EXPECT_EQ(CurrentDevice(), "Studio Interface");
    // The driver identifier saved at shutdown has reached the library again.
    EXPECT_EQ(zvaudiodevice::GetIOSettingsDriverClassID(), 0x41534951u);
}

TEST_F(AudioDeviceStateTest, AnAlertWaitsForTheLoopAndANewerOneReplacesIt)
{
    // The first start queues an alert about the failed devices, and the loop is not run before the
    // second start queues its own.
    zvaudiodevice::SimulateErrors({0, 0, -1});
    Initialize();
    Terminate();
    // Stored after Terminate, because the shutdown writes the same key and would replace it.
    Store(kSettingsKey, u"device=Studio Interface");
    zvaudiodevice::SimulateErrors({6, 0, 0});
    Initialize();
    // Retried on the loop's clock, not delivered until the loop runs.
    clock_.Advance(std::chrono::seconds(1));
    EXPECT_TRUE(heard_.empty());
    // The newer alert alone arrives. The one from the first start is gone.
    EXPECT_EQ(Pump(), std::vector<std::string>{kChanged});
    EXPECT_TRUE(Pump().empty());
}

TEST_F(AudioDeviceStateTest, ASecondInitializeIsAContractViolation)
{
    Initialize();
    // Called directly and not through the helper. initialized_ stays true from the first start, so
    // the Terminate below really shuts the state down.
    EXPECT_THROW(AudioDeviceState::Get().Initialize(), zvcore::config::Error);
    // Still initialised: it terminates once, and starts again after that.
    Terminate();
    EXPECT_NO_THROW(Initialize());
}

} // namespace
