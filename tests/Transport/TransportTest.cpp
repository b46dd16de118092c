/*
 * Drives a Transport through its state word, its binding to a player and its dealings with the
 * audio device, and checks what its signals and queries report. The suite names are aliases of one
 * fixture, so each test gets a fresh transport through T() and the same clean-up. A test calls the
 * transport directly, or changes the player, the active player manager or the installed device
 * behind it, then reads back the word, the recorded signals or the device rate. Tests that bind a
 * player finish with SetPlayer(nullptr, nullptr).
 */
#include <utility>
#include <vector>

#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "TransportTestSupport.h"
#include "zvaudiodevice/AudioDeviceSettings.h"
#include "zvcore/proplist/PropList.h"

namespace {

using namespace transporttest;
using app::Transport;
using zvplayer::Player;

using TransportWord = TransportFixture;

// Four calls that leave the word at 0x0040 must stay silent. From there the log can be traced:
// adding 0x0005 gives 0x0045, and toggling 0x0041 flips 0x0040 and 0x0001 off, leaving 0x0004.
TEST_F(TransportWord, OperationsRaiseOnlyRealChangesNewWordFirst)
{
    EXPECT_EQ(T().GetState().Get(), 0x0040u) << "as constructed";
    StateLog log(T());
    T().ModifyState(0x0040, 0);   // already set
    T().ModifyState(0, 0x0001);   // already clear
    T().ToggleState(0);
    T().SetState(Transport::StateWord(0x0040u));
    EXPECT_TRUE(log.changes.empty());

    // Were the clear mask applied last, 0x0005 would end clear, the word would stay 0x0040 and no
    // change would be raised.
    T().ModifyState(0x0005, 0x0005); // in both masks: ends set
    T().ToggleState(0x0041);
    T().SendStateChangeSignal();     // unconditional, old word 0
    T().SendStateChangeSignal();
    const std::vector<std::pair<unsigned int, unsigned int>> expected = {
        {0x0045, 0x0040}, {0x0004, 0x0045}, {0x0004, 0}, {0x0004, 0}};
    EXPECT_EQ(log.changes, expected);
}

TEST_F(TransportWord, QueriesFollowThePlayer)
{
    const auto player = TestPlayer::Create();
    EXPECT_FALSE(T().IsPlaying());
    EXPECT_FALSE(T().IsRecording());
    T().SetPlayer(player, nullptr);
    // Nothing is playing yet, but the pending state passed with true must already read as
    // recording and not as playing.
    player->SetState(Player::kState_StartPending, true);
    EXPECT_TRUE(T().IsRecording()) << "a pending record start counts";
    EXPECT_FALSE(T().IsPlaying());
    player->SetState(Player::kState_Playing);
    EXPECT_TRUE(T().IsPlaying());
    player->Pause();
    EXPECT_FALSE(T().IsPlaying()) << "paused";
    EXPECT_TRUE(T().IsPaused());
    T().SetPlayer(nullptr, nullptr);
}

using TransportBinding = TransportFixture;

// Binding computes the word from the player and the stored preference. Measured against the first
// row, 0x1072, a player that cannot record loses only 0x0040 (0x1032), and the looping preference
// adds only 0x0400 (0x1472).
TEST_F(TransportBinding, BindingReplacesTheWord)
{
    struct Row {
        const char* what;
        bool recordCapable;
        bool looping;
        unsigned int word;
    };
    const Row rows[] = {
        {"record enabling holds", true, false, 0x1072},
        {"a player that cannot record", false, false, 0x1032},
        {"looping preference on", true, true, 0x1472},
    };
    for (const Row& row : rows) {
        SetBool(app::kSection_RootPrefsTransport, u"IsLooping", row.looping);
        // Each row gets its own transport beside the fixture's, so no row starts from the word
        // another one left.
        TestTransport transport;
        const auto player = TestPlayer::Create(48000, 48000.0, row.recordCapable);
        transport.SetPlayer(player, nullptr);
        EXPECT_EQ(transport.GetState().Get(), row.word) << row.what;
        EXPECT_EQ(player->IsLooping(), row.looping) << row.what;
        EXPECT_EQ(hbe::ActivePlayerManager::Get().GetActivePlayer(), player) << row.what;
        // The fallback is the opposite of the expected value, so a preference that is not found
        // fails the check instead of passing by luck.
        EXPECT_EQ(GetBool(app::kSection_RootPrefsTransport, u"IsLooping", !row.looping), row.looping)
            << "binding does not store the preference back: " << row.what;
        transport.SetPlayer(nullptr, nullptr);
    }
}

TEST_F(TransportBinding, TheBoundPlayerAgainRaisesNothingAndNoPlayerClearsAll)
{
    const auto player = TestPlayer::Create();
    const auto other = TestPlayer::Create();
    std::vector<std::string> heard;
    boost::signals2::scoped_connection pre = T().ConnectPlayerPreChanged(
        [&](Transport::PlayerPtr from, Transport::PlayerPtr to) {
            heard.push_back(std::string("pre ") + (from ? "p" : "-") + (to ? "p" : "-"));
        });
    boost::signals2::scoped_connection changed = T().ConnectPlayerChanged([&](Transport::PlayerPtr now, bool hijacked) {
        heard.push_back(std::string("changed ") + (now ? "p" : "-") + (hijacked ? " hijacked" : ""));
    });
    T().SetPlayer(player, nullptr);
    // The log is connected after the first binding and heard is emptied, so the empty checks below
    // cover only the repeated call.
    StateLog log(T());
    heard.clear();
    T().SetPlayer(player, other); // compares the player only
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(log.changes.empty());
    EXPECT_FALSE(T().IsPlayerHijacked());

    T().SetPlayer(nullptr, nullptr);
    // Going from a player to none is announced first with both ends, then with the result. The
    // missing "hijacked" suffix also checks that the flag arrived as false.
    EXPECT_EQ(heard, (std::vector<std::string>{"pre p-", "changed -"}));
    EXPECT_EQ(player->deactivations, 1);
    EXPECT_EQ(hbe::ActivePlayerManager::Get().GetActivePlayer(), nullptr);
    EXPECT_EQ(T().GetState().Get(), 0u);
    EXPECT_EQ(player->GetStartedSignal().num_slots(), 0u) << "disconnected";
}

// Losing the active role stops and deactivates the bound player but does not unbind it, so the
// transport can take the role back. The count reaches 1 on the switch to preview and must still be
// 1 when ours returns, since preview is then the one that gets stopped.
TEST_F(TransportBinding, AnotherActivePlayerStopsOursWhichStaysBound)
{
    const auto player = TestPlayer::Create();
    const auto preview = TestPlayer::Create();
    T().SetPlayer(player, nullptr);
    player->SetState(Player::kState_Playing);
    int stops = 0;
    boost::signals2::scoped_connection stopped = T().ConnectTransportStopped([&] { ++stops; });

    hbe::ActivePlayerManager::Get().SetActivePlayer(preview);
    EXPECT_TRUE(player->IsStopped());
    EXPECT_EQ(stops, 1) << "stopped before the switch";
    EXPECT_EQ(player->deactivations, 1);
    EXPECT_EQ(T().GetPlayer(), player);

    T().EnsureOurPlayerIsActive();
    EXPECT_EQ(hbe::ActivePlayerManager::Get().GetActivePlayer(), player);
    EXPECT_TRUE(preview->IsStopped());
    EXPECT_EQ(player->deactivations, 1) << "ours becoming active again leaves it alone";
    T().SetPlayer(nullptr, nullptr);
}

using TransportDevice = TransportFixture;

// An exact rate wins, a double or a half beats a nearer rate, and otherwise distance decides. For
// 48000 out of 44100 and 96000 the double is taken, though 44100 is just 3900 away; for 44100 out
// of 22050 and 32000 the half is taken, though 32000 is nearer by 9950.
TEST_F(TransportDevice, HardwareRateChoice)
{
    struct Row {
        const char* what;
        std::vector<float> rates;
        float current;
        int32_t target;
        double expected;
    };
    const Row rows[] = {
        {"twice the target beats the closest", {44100, 96000}, 44100, 48000, 96000},
        {"an exact match ends the walk", {22050, 44100, 88200}, 22050, 44100, 44100},
        {"the closest, 3900 against 12100", {32000, 48000}, 32000, 44100, 48000},
        {"half the target when twice is missing", {22050, 32000}, 32000, 44100, 22050},
        {"already there", {44100, 48000}, 48000, 48000, 48000},
        {"no supported rates: no change", {}, 44100, 48000, 44100},
    };
    for (const Row& row : rows) {
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.supportedSampleRates = row.rates;
        // The starting rate equals the expected one only in the last two rows, so the others
        // cannot pass unless the call really changes the device.
        device.sampleRate = row.current;
        if (row.rates.empty())
            device.supportedSampleRates = {};
        zvaudiodevice::InstallDevice(&device);
        T().UpdateAudioHardwareSampleRate(row.target);
        EXPECT_EQ(zvaudiodevice::GetCurrentDevice()->GetSampleRate(), row.expected) << row.what;
    }
    zvaudiodevice::InstallDevice(nullptr);
    T().UpdateAudioHardwareSampleRate(48000); // no device: nothing to do, no crash
}

TEST_F(TransportDevice, DocumentRateOnlyWhenTheDeviceAsksForIt)
{
    const std::shared_ptr<zvcore::proplist::PropList> userData = zvaudiodevice::GetUserData();
    zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    device.sampleRate = 48000;
    zvaudiodevice::InstallDevice(&device);
    userData->SetValue(zvaudiodevice::kUserData_UseDocumentSamplerate, false);
    T().ChangeSampleRateIfNeeded();
    EXPECT_EQ(zvaudiodevice::GetCurrentDevice()->GetSampleRate(), 48000.0);
    // Asked, with no document: the device's own rate, so nothing moves.
    userData->SetValue(zvaudiodevice::kUserData_UseDocumentSamplerate, true);
    app::TransportDocumentAccess::Install(nullptr);
    T().ChangeSampleRateIfNeeded();
    EXPECT_EQ(zvaudiodevice::GetCurrentDevice()->GetSampleRate(), 48000.0);
    // TearDown has no step for this flag, so the test turns it off itself; left on, it could reach
    // later tests in the same run.
    userData->SetValue(zvaudiodevice::kUserData_UseDocumentSamplerate, false);
}

// Playing needs an output, and a lone unnamed one does not count, while a named second one is
// enough. Recording fails with reason 0 when there is no input or no device, and with 1 when
// inputs exist but their channel map is empty.
TEST_F(TransportDevice, CanPlayAndCanRecordReasons)
{
    struct Row {
        const char* what;
        std::vector<zvcore::UTF16String> outputs;
        std::vector<zvcore::UTF16String> inputs;
        bool emptyInputMap;
        bool canPlay;
        bool canRecord;
        int32_t reason;
    };
    const Row rows[] = {
        {"stereo out, no input", {u"L", u"R"}, {}, false, true, false, 0},
        {"one output with no name", {u""}, {u"In"}, false, false, true, -1},
        {"two outputs, one unnamed", {u"", u"R"}, {u"In"}, false, true, true, -1},
        {"inputs but an empty map", {u"L"}, {u"In 1", u"In 2"}, true, true, false, 1},
        {"no outputs", {}, {u"In"}, false, false, true, -1},
    };
    for (const Row& row : rows) {
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.outputChannelNames = row.outputs;
        device.inputChannelNames = row.inputs;
        zvaudiodevice::InstallDevice(&device);
        // The true selects the input side: this row expects recording to fail while playback stays
        // possible.
        if (row.emptyInputMap)
            zvaudiodevice::SetDeviceChannelMap(true, zvaudiodevice::DeviceChannelMap());
        // Because 0 is itself a reason, the variable starts at -1, and rows that can record expect
        // that value back unchanged.
        int32_t reason = -1;
        EXPECT_EQ(T().CanPlay(), row.canPlay) << row.what;
        EXPECT_EQ(T().CanRecord(reason), row.canRecord) << row.what;
        EXPECT_EQ(reason, row.reason) << row.what;
    }
    zvaudiodevice::InstallDevice(nullptr);
    int32_t reason = -1;
    EXPECT_FALSE(T().CanPlay());
    EXPECT_FALSE(T().CanRecord(reason));
    EXPECT_EQ(reason, 0);
}

// The flag is worked out when a player is bound and again in UpdateRecordEnableState, not when the
// speed changes, so every change of condition here is followed by an update or a new binding
// before the next check.
TEST_F(TransportDevice, RecordEnablingFollowsSpeedAndRenderableTimeScale)
{
    const auto player = TestPlayer::Create(48000, 48000.0);
    T().SetPlayer(player, nullptr);
    ASSERT_TRUE(T().GetState().Has(Transport::kTransportState_RecordEnabled));

    player->SetSpeed(2.0f);
    EXPECT_TRUE(T().GetState().Has(Transport::kTransportState_RecordEnabled)) << "only at the next update";
    T().UpdateRecordEnableState();
    EXPECT_FALSE(T().GetState().Has(Transport::kTransportState_RecordEnabled));
    player->SetSpeed(1.0f);
    T().UpdateRecordEnableState();
    EXPECT_TRUE(T().GetState().Has(Transport::kTransportState_RecordEnabled));

    // With the upper limit at 44100 the stream's 48000 falls outside the range, so recording is
    // refused although the speed is 1.0 again.
    zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(6000.0f, 44100.0f);
    T().UpdateRecordEnableState();
    EXPECT_FALSE(T().GetState().Has(Transport::kTransportState_RecordEnabled)) << "48000 is refused";

    // Widening the range first lets 48000 in again, so the range cannot cause the refusal that
    // follows. Player::Create gives a player without a stream, unlike TestPlayer::Create.
    zvplayer::AudioDeviceRenderer::Instance().SetRenderableSampleRates(6000.0f, 192000.0f);
    T().SetPlayer(Player::Create(), nullptr);
    EXPECT_FALSE(T().IsRecordEnabled()) << "no master stream";
    T().SetPlayer(nullptr, nullptr);
}

// The setting does not depend on a player: it reads back true before one is bound. Once one is
// bound, each change must reach both the player and the stored value, which is why false and true
// are both tried.
TEST_F(TransportDevice, SoftwareInputMonitoringIsStoredWithOrWithoutAPlayer)
{
    T().SetEnabledSoftwareInputMonitoring(true);
    EXPECT_TRUE(T().GetEnabledSoftwareInputMonitoring());
    const auto player = TestPlayer::Create();
    T().SetPlayer(player, nullptr);
    T().SetEnabledSoftwareInputMonitoring(false);
    EXPECT_FALSE(player->IsInputMonitoring());
    EXPECT_FALSE(T().GetEnabledSoftwareInputMonitoring());
    T().SetEnabledSoftwareInputMonitoring(true);
    EXPECT_TRUE(player->IsInputMonitoring());
    T().SetPlayer(nullptr, nullptr);
}

} // namespace
