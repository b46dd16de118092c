// Recording through the transport: punching in and out, a new recording into the selection, the
// record light and recordings timed on the wall clock; shuttle, scrubbing and the speed.

#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "Transport/SystemAwake.h"
#include "Transport/TimedRecording.h"
#include "Transport/TransportClock.h"
#include "TransportTestSupport.h"
#include "zvcore/threads/AsyncEventLoopAdaptor.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/ScopedManualClock.h"
#include "zvcore/threads/Threads.h"

namespace {

using namespace transporttest;
using namespace std::chrono_literals;
using app::Transport;
using zvplayer::Player;
namespace pt = boost::posix_time;

constexpr unsigned int kRecording = Transport::kTransportState_Recording;

struct PunchLog {
    std::vector<std::string> events;
    // The slots capture this, so the log must not be moved once built; the connections end with
    // it.
    std::vector<boost::signals2::scoped_connection> connections;
    explicit PunchLog(Transport& t)
    {
        // A punch-in at 1000 without a selection is logged as "in 1000 0", a recording into a
        // selection as "in 12000 6000".
        connections.emplace_back(t.ConnectRecordPunchIn([this](long long start, long long length) {
            events.push_back("in " + std::to_string(start) + " " + std::to_string(length));
        }));
        connections.emplace_back(t.ConnectRecordPunchOut(
            [this](long long position) { events.push_back("out " + std::to_string(position)); }));
        connections.emplace_back(t.ConnectTimedRecordingError([this](const zvcore::UTF16String& message) {
            events.push_back("error " + zvcore::UTF16to8(message));
        }));
    }
};

// The queue runs on a manual clock and the transport's wall clock is derived from it, so minutes
// of waiting pass at once and the start and stop of a timed recording can be checked to the
// millisecond.
class TransportRecording : public TransportFixture {
protected:
    void SetUp() override
    {
        TransportFixture::SetUp();
        zvcore::threads::RegisterMainThread();
        // A device with an input, so that timed recordings can start.
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.inputChannelNames = {u"In 1", u"In 2"};
        device.sampleRate = 48000;
        zvaudiodevice::InstallDevice(&device);
        // The source captures the fixture, so TearDown must remove it before the fixture goes.
        app::transport_clock::SetLocalTimeSource([this] { return WallClock(); });
        T().SetPlayer(player_, nullptr);
    }
    void TearDown() override
    {
        T().SetPlayer(nullptr, nullptr);
        app::transport_clock::SetLocalTimeSource(nullptr);
        TransportFixture::TearDown();
    }
    /// The wall clock moves with the queue's manual clock.
    pt::ptime WallClock()
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(clock_.GetClock().Now() - origin_);
        return wallOrigin_ + pt::microseconds(elapsed.count());
    }
    // Moves the manual clock on by the given time and runs what falls due; with 0 ms only work
    // already due runs.
    void Pump(std::chrono::milliseconds time) { queue_.RunFor(time); }
    /// The device begins the pass asked for, recording when it was asked to.
    void DeviceStarts() { player_->SetState(Player::kState_Playing, player_->IsRecordPending()); }
    // A negative fromNow gives a start that has already passed; a duration of pos_infin records
    // until stopped.
    boost::intrusive_ptr<app::TimedRecording> Timed(pt::time_duration fromNow, pt::time_duration duration)
    {
        return new app::TimedRecording(WallClock() + fromNow, duration);
    }

    zvcore::threads::MainThreadQueue& queue_ = zvcore::threads::MainThreadQueue::Get();
    zvcore::threads::ScopedManualClock clock_;
    // Read from clock_, so it must stay declared after it. WallClock measures from here and
    // therefore begins at wallOrigin_.
    const zvcore::threads::Clock::time_point origin_ = clock_.GetClock().Now();
    const pt::ptime wallOrigin_{boost::gregorian::date(2027, 1, 1), pt::hours(9)};
    boost::intrusive_ptr<TestPlayer> player_ = TestPlayer::Create(48000, 48000.0);
};

TEST_F(TransportRecording, PunchInAndOutWhilePlayingAndResumeWhilePaused)
{
    PunchLog log(T());
    ASSERT_TRUE(T().Play());
    DeviceStarts();
    player_->SetPosition(1000);
    // Record on a playing player punches in at once, with no device start in between.
    ASSERT_TRUE(T().Record());
    EXPECT_TRUE(player_->IsRecording());
    EXPECT_NE(T().GetState().Get() & kRecording, 0u);
    EXPECT_EQ(app::GetThreadExecutionState(), app::kExecutionState_Continuous) << "a punch-in is no new recording";

    // Paused while recording: Record resumes, the word stays.
    ASSERT_TRUE(T().Pause());
    const unsigned int paused = T().GetState().Get();
    ASSERT_TRUE(T().Record());
    EXPECT_FALSE(player_->IsPaused());
    EXPECT_EQ(T().GetState().Get(), paused);

    // The new position is not taken, so the punch-out below is reported at 1000.
    player_->SetPosition(2000);
    EXPECT_EQ(player_->GetPosition(), 1000) << "a recording goes where the device takes it";
    ASSERT_TRUE(T().Record());
    EXPECT_FALSE(player_->IsRecording());
    EXPECT_TRUE(player_->IsPlaying()) << "playback goes on";
    EXPECT_EQ(T().GetState().Get() & kRecording, 0u);
    // 0x10F7 and 0x10B7 differ by 0x0040 alone, the record-enabling bit that speed 2 takes away
    // further down.
    EXPECT_EQ(T().GetState().Get() & 0x10F7u, 0x10F7u) << "record enabling holds";
    EXPECT_EQ(log.events, (std::vector<std::string>{"in 1000 0", "out 1000"}));

    // Without record enabling (at speed 2) the punch-out adds 0x10B7.
    ASSERT_TRUE(T().Record());
    ASSERT_TRUE(T().SetPlaybackSpeed(2.0f));
    ASSERT_TRUE(T().Record());
    EXPECT_EQ(T().GetState().Get() & 0x10F7u, 0x10B7u);
}

TEST_F(TransportRecording, ANewRecordingIntoTheSelectionStartsThereAndStopsAtItsEnd)
{
    PunchLog log(T());
    T().SetSelectionRange(12000, 6000, false);
    // Without punch-in, Record begins a new recording and moves from 3000 to the selection's start
    // at 12000; 12000 + 6000 gives the end of 18000.
    player_->SetCanPunchIn(false);
    player_->SetPosition(3000);
    ASSERT_TRUE(T().Record());
    EXPECT_EQ(player_->GetPosition(), 12000);
    EXPECT_EQ(T().GetStartTime(), 12000);
    EXPECT_TRUE(player_->IsRecordPending());
    EXPECT_TRUE(player_->GetStopAtEndTime());
    int64_t start = 0, end = 0;
    player_->GetPlayRange(start, end);
    EXPECT_EQ(end, 18000);
    EXPECT_EQ(log.events, (std::vector<std::string>{"in 12000 6000"}));
    // A new recording changes the execution state, which a punch-in does not; the stop below sets
    // it back to Continuous.
    EXPECT_EQ(app::GetThreadExecutionState(), 0x80000043u);

    // Record neither asks CanRecord nor needs record enabling; the word takes the recording bits.
    DeviceStarts();
    EXPECT_NE(T().GetState().Get() & kRecording, 0u);
    EXPECT_NE(T().GetState().Get() & Transport::kTransportState_RecordEnabled, 0u);
    // A recording that cannot punch in stops on Record, which answers false.
    EXPECT_FALSE(T().Record());
    EXPECT_TRUE(player_->IsStopped());
    EXPECT_EQ(app::GetThreadExecutionState(), app::kExecutionState_Continuous);
}

TEST_F(TransportRecording, RecordStartsOnAPlayerThatCannotRecordAndADeviceWithoutInput)
{
    // The default device has no input, so neither the device nor the player made below can record.
    const zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    zvaudiodevice::InstallDevice(&device);
    const auto player = TestPlayer::Create(48000, 48000.0, false);
    T().SetPlayer(player, nullptr);
    int32_t reason = -1;
    ASSERT_FALSE(T().CanRecord(reason));
    EXPECT_EQ(T().GetState().Get() & Transport::kTransportState_RecordEnabled, 0u);
    // Record starts although the enabling bit is missing; once the player records, the word gains
    // the bit.
    ASSERT_TRUE(T().Record());
    player->SetState(Player::kState_Playing, true);
    EXPECT_NE(T().GetState().Get() & Transport::kTransportState_RecordEnabled, 0u);
}

TEST_F(TransportRecording, TimedRecordingsStartAndStopOnTheWallClock)
{
    // A start that has passed waits 0; the stop comes the full duration later.
    ASSERT_TRUE(T().ScheduleTimedRecording(Timed(pt::seconds(-10), pt::seconds(2))));
    EXPECT_TRUE(T().IsTimedRecordingScheduled());
    EXPECT_FALSE(T().ScheduleTimedRecording(Timed(pt::seconds(5), pt::seconds(1)))) << "one at a time";
    // No time passes here: the start lies 10 s in the past and is due at once.
    Pump(0ms);
    ASSERT_TRUE(player_->IsRecordPending());
    EXPECT_EQ(T().GetState().Get() & kRecording, 0u) << "the light stopped";
    DeviceStarts();
    // 1999 + 1 ms are the full 2 s counted from the actual start; the end by the original plan, 8
    // s ago, plays no part.
    Pump(1999ms);
    EXPECT_TRUE(player_->IsRecording());
    Pump(1ms);
    EXPECT_TRUE(player_->IsStopped());
    EXPECT_FALSE(T().IsTimedRecordingScheduled());

    // Started late, it still records its whole duration.
    player_->SetPosition(0);
    ASSERT_TRUE(T().ScheduleTimedRecording(Timed(pt::seconds(-1), pt::seconds(3))));
    Pump(0ms);
    ASSERT_TRUE(player_->IsRecordPending());
    DeviceStarts();
    // By the plan the recording would end 2 s from now, yet it still runs at 2.999 s: the duration
    // is kept, not the end time.
    Pump(2999ms);
    EXPECT_TRUE(player_->IsRecording());
    Pump(1ms);
    EXPECT_TRUE(player_->IsStopped());
    EXPECT_FALSE(T().IsTimedRecordingScheduled());

    // Until stopped: no stop call; a stop by hand lets it go.
    ASSERT_TRUE(T().ScheduleTimedRecording(Timed(pt::seconds(0), pt::pos_infin)));
    Pump(0ms);
    DeviceStarts();
    Pump(60s);
    EXPECT_TRUE(player_->IsRecording());
    ASSERT_TRUE(T().Stop());
    EXPECT_FALSE(T().IsTimedRecordingScheduled());
}

TEST_F(TransportRecording, TheRecordLightFlashesWhileScheduledUntilCancelled)
{
    StateLog states(T());
    ASSERT_TRUE(T().ScheduleTimedRecording(Timed(pt::minutes(1), pt::seconds(5))));
    // Toggles come every 500 ms. Stopping 1 ms short of the first one makes each later pump end 1
    // ms before the next, so each holds exactly one toggle.
    Pump(499ms);
    EXPECT_TRUE(states.changes.empty());
    for (int flash = 1; flash <= 4; ++flash) {
        Pump(500ms);
        ASSERT_EQ(states.changes.size(), size_t(flash));
        // XOR leaves the bits that changed, so a flash must touch the recording bits and nothing
        // else.
        EXPECT_EQ(states.changes.back().first ^ states.changes.back().second, kRecording);
    }
    EXPECT_EQ(T().GetState().Get() & kRecording, 0u) << "four toggles";
    Pump(500ms);
    // The fifth toggle has the light on, so the cancel has something to turn off.
    EXPECT_NE(T().GetState().Get() & kRecording, 0u);
    T().CancelTimedRecording();
    EXPECT_EQ(T().GetState().Get() & kRecording, 0u);
    EXPECT_FALSE(T().IsTimedRecordingScheduled());
    // Counted after the cancel, which itself changes the word. The two minutes that follow run
    // past the planned start at one minute.
    const size_t changes = states.changes.size();
    Pump(2min);
    EXPECT_EQ(states.changes.size(), changes) << "nothing flashes or starts after the cancel";
    EXPECT_TRUE(player_->IsStopped());
}

TEST_F(TransportRecording, ATimedRecordingWithoutAnInputDeviceFailsWithTheMessage)
{
    PunchLog log(T());
    // Replaces the fixture's device with one that has no input. Scheduling still succeeds; the
    // failure comes as a signal at the start time, one second later.
    const zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
    zvaudiodevice::InstallDevice(&device);
    ASSERT_TRUE(T().ScheduleTimedRecording(Timed(pt::seconds(1), pt::seconds(1))));
    Pump(1s);
    EXPECT_TRUE(player_->IsStopped());
    EXPECT_FALSE(T().IsTimedRecordingScheduled());
    EXPECT_EQ(T().GetState().Get() & kRecording, 0u);
    EXPECT_EQ(log.events, (std::vector<std::string>{
                              "error The scheduled timed recording could not be executed because either no input "
                              "device is configured or the configured input device is not working."}));
}

TEST_F(TransportRecording, NoPathLeavesATimedRecordingHeldForEver)
{
    // Each row disturbs the schedule at one point. A row gives nullptr for the step it does not
    // need, and the loop tests for that before calling.
    struct Row {
        const char* what;
        std::function<void()> before; // between scheduling and the start time
        std::function<void()> after;  // between the start and the stop time
    };
    const auto other = TestPlayer::Create(48000, 48000.0);
    const Row rows[] = {
        {"the player records already at the start time",
         [&] {
             // This recording, started by hand, is under way when the timed start falls due.
             ASSERT_TRUE(T().Record());
             DeviceStarts();
         },
         nullptr},
        {"Record refuses at the start time (no player)", [&] { T().SetPlayer(nullptr, nullptr); }, nullptr},
        {"nothing records at the stop time (another player took over)", nullptr,
         [&] {
             DeviceStarts();
             T().SetPlayer(other, nullptr);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // An earlier row may have left the transport with another player or none.
        T().SetPlayer(player_, nullptr);
        ASSERT_TRUE(T().ScheduleTimedRecording(Timed(pt::seconds(1), pt::seconds(1))));
        if (row.before)
            row.before();
        Pump(1s);
        if (row.after)
            row.after();
        Pump(1s);
        EXPECT_FALSE(T().IsTimedRecordingScheduled());
        // The bits may stay set only while the transport's own player is really recording;
        // otherwise a flash left on would show here.
        EXPECT_EQ(T().GetState().Get() & kRecording, player_->IsRecording() && T().GetPlayer() == player_ ? kRecording : 0u)
            << "the light is off";
        T().SetPlayer(player_, nullptr);
        player_->StopSynchronous(true, true);
        // A second schedule is refused while one is held, so success here shows that the old one
        // was let go.
        EXPECT_TRUE(T().ScheduleTimedRecording(Timed(pt::hours(1), pt::seconds(1)))) << "a new one is taken";
        T().CancelTimedRecording();
    }
}

TEST_F(TransportRecording, ShuttleTable)
{
    // A press moves the speed by the increment, within -4.0 to 4.0, and skips 0: left from 1.0 by
    // 1.0 gives -1.0, and right from -0.5 by 0.5 gives 0.5. A stopped player takes the increment
    // itself, 0.5, whatever its speed was, here 3.0.
    struct Row {
        const char* what;
        float increment;
        Player::State state; // before the press
        float speed;
        int64_t position;
        bool right;
        bool result;
        float speedAfter;
    };
    const Row rows[] = {
        {"right at 4.0 refuses", 1.0f, Player::kState_Playing, 4.0f, 100, true, false, 4.0f},
        {"left at position 0 refuses", 1.0f, Player::kState_Playing, 1.0f, 0, false, false, 1.0f},
        {"right at the end refuses", 1.0f, Player::kState_Stopped, 1.0f, 48000, true, false, 1.0f},
        {"left from 1.0 turns to -1.0", 1.0f, Player::kState_Playing, 1.0f, 100, false, true, -1.0f},
        {"right from 2.0 gives 3.0", 1.0f, Player::kState_Playing, 2.0f, 100, true, true, 3.0f},
        {"left at -4.0 refuses", 1.0f, Player::kState_Playing, -4.0f, 100, false, false, -4.0f},
        {"right from -0.5 skips 0 for 0.5", 0.5f, Player::kState_Playing, -0.5f, 100, true, true, 0.5f},
        {"a stopped player starts at the increment", 0.5f, Player::kState_Stopped, 3.0f, 100, true, true, 0.5f},
        {"a paused player resumes", 1.0f, Player::kState_Paused, 1.0f, 100, true, true, 2.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        app::ApplicationSettings::Get().SetValue<float>(app::kSection_RootPrefsTransport, u"ShuttleIncrement",
                                                        row.increment, nullptr, kFile);
        // One player serves all rows, so it is stopped first, and its speed and position are set
        // before Play.
        player_->StopSynchronous(true, true);
        player_->SetSpeed(row.speed);
        player_->SetPosition(row.position);
        if (row.state != Player::kState_Stopped) {
            ASSERT_TRUE(T().Play());
            DeviceStarts();
            if (row.state == Player::kState_Paused)
                ASSERT_TRUE(T().Pause());
        }
        EXPECT_EQ(row.right ? T().ShuttleRight() : T().ShuttleLeft(), row.result);
        EXPECT_EQ(player_->GetSpeed(), row.speedAfter);
        // A refused press may leave a player stopped, as in the row at the end of the file, so
        // running is demanded only after an accepted one.
        if (row.result) {
            EXPECT_FALSE(player_->IsStopped());
            EXPECT_FALSE(player_->IsPaused());
            EXPECT_EQ(T().GetState().Get() & Transport::kTransportState_Paused, 0u);
        }
    }
}

TEST_F(TransportRecording, EverySpeedButOneClearsRecordEnabling)
{
    const unsigned int enabled = Transport::kTransportState_RecordEnabled;
    ASSERT_NE(T().GetState().Get() & enabled, 0u);
    EXPECT_TRUE(T().SetPlaybackSpeed(2.0f));
    EXPECT_EQ(T().GetState().Get() & enabled, 0u);
    EXPECT_TRUE(T().SetPlaybackSpeed(1.0f));
    EXPECT_NE(T().GetState().Get() & enabled, 0u);
    // Away from position 0, where ShuttleLeft would be refused.
    player_->SetPosition(100);
    player_->StopSynchronous(true, true);
    ASSERT_TRUE(T().ShuttleLeft());
    // The player was stopped before the press, so it starts backward at the increment.
    EXPECT_EQ(player_->GetSpeed(), -1.0f);
    EXPECT_EQ(T().GetState().Get() & enabled, 0u);
    EXPECT_TRUE(T().ShuttleStop());
    T().SetPlayer(nullptr, nullptr);
    EXPECT_FALSE(T().SetPlaybackSpeed(1.0f)) << "no player";
}

TEST_F(TransportRecording, ScrubbingIsRefusedWhenItIsNotToBeHeard)
{
    SetBool(app::kSection_RootPrefsTransport, u"PlayAudioWhileScrubbing", false);
    EXPECT_FALSE(T().StartScrubbing());
    EXPECT_FALSE(player_->IsScrubbing());
    SetBool(app::kSection_RootPrefsTransport, u"PlayAudioWhileScrubbing", true);
    EXPECT_TRUE(T().StartScrubbing());
    EXPECT_TRUE(player_->IsScrubbing());
    // Starting a scrub must leave the transport's player as the active one.
    EXPECT_EQ(hbe::ActivePlayerManager::Get().GetActivePlayer(), player_);
}

} // namespace
