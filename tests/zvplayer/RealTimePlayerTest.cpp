// A player on the running device clock: its pass is rendered on the prefetch worker and taken by
// the clock thread; the notifications reach the main thread.

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"

namespace {

using zvplayer::Player;

// The value at a position depends on the position alone, running 0 to 999 and starting over, so
// frames can be rendered in pieces of any length and still join up. Only the first plane is
// written, in line with the single channel reported.
class RampSource : public zvplayer::AudioRenderSource {
public:
    int32_t GetChannelCount() const override { return 1; }
    void Render(int64_t position, int32_t count, float* const* planes) override
    {
        for (int32_t i = 0; i < count; ++i)
            planes[0][i] = float((position + i) % 1000);
    }
};

class RampStream : public zvcore::utility::RefCountedObject, public zvplayer::AudioPlaybackStream {
public:
    explicit RampStream(int64_t duration = 20000) : duration_(duration) {}
    int64_t GetDuration() const override { return duration_; }
    // Equal to the device rate set in SetUp, so stream positions and device frames count alike.
    double GetTimeScale() const override { return 48000.0; }
    void SetInputMonitoring(bool) override {}
    std::unique_ptr<zvplayer::AudioRenderSource> CreateRenderSource() const override
    {
        return std::make_unique<RampSource>();
    }

private:
    // In frames; 0 is allowed and stands for an empty stream, which one of the tests plays.
    int64_t duration_;
};

class RealTimePlayer : public ::testing::Test {
protected:
    // The stream and the callback are in place before the clock starts, because from then on the
    // clock thread may ask for output at any moment. The raised clock speed keeps the passes short
    // in real time.
    void SetUp() override
    {
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.sampleRate = 48000;
        zvaudiodevice::InstallDevice(&device);
        zvaudiodevice::SetFramesPerCallback(256);
        zvaudiodevice::SetClockSpeed(20.0);
        player_->SetMasterPlaybackStream(new RampStream);
        zvaudiodevice::SetOutputCallback(player_->GetOutputCallback());
        zvaudiodevice::StartClock();
    }
    // The clock is stopped first, so that its thread is no longer calling the player when the
    // callback is taken away. The speed and period length are device settings outside the fixture
    // and go back to 1 and 512 for later tests. Running the queue last delivers pending
    // notifications while the player still exists.
    void TearDown() override
    {
        zvaudiodevice::StopClock();
        zvaudiodevice::SetOutputCallback(nullptr);
        zvaudiodevice::SetClockSpeed(1.0);
        zvaudiodevice::SetFramesPerCallback(512);
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }
    // Notifications arrive only while the main thread queue is being run, so a plain sleep would
    // never see them. The result is false if the condition has not come true within 20 seconds,
    // which turns a hang into a failed assertion.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return zvcore::threads::MainThreadQueue::Get().RunUntil(done, std::chrono::seconds(20));
    }

    boost::intrusive_ptr<Player> player_ = Player::Create();
};

TEST_F(RealTimePlayer, APassRunsToTheEndOfItsRangeAndStops)
{
    std::vector<const char*> heard;
    // The connection is declared after the vector it writes to, so it is cut before the vector is
    // destroyed.
    boost::signals2::scoped_connection started =
        player_->GetStartedSignal().connect([&](boost::intrusive_ptr<Player>) { heard.push_back("started"); });
    boost::signals2::scoped_connection stopped =
        player_->GetStoppedSignal().connect([&](boost::intrusive_ptr<Player>) { heard.push_back("stopped"); });
    // From 1000 to 12345 there are 11345 frames, that is 44 periods of 256 and 81 frames more. The
    // end therefore falls inside a period, and a position rounded to whole periods would not
    // match.
    player_->SetPlayRange(0, 12345);
    player_->SetStopAtEndTime(true);
    player_->SetPosition(1000);
    ASSERT_TRUE(player_->Start());
    EXPECT_TRUE(player_->IsStartPending());
    ASSERT_TRUE(PumpUntil([&] { return player_->IsStopped(); })) << player_->GetPosition() << " " << player_->GetState() << " " << zvaudiodevice::GetPeriodCount() << " " << player_->GetUnderrunCount();
    EXPECT_EQ(player_->GetPosition(), 12345) << "the exact frame of the range's end";
    EXPECT_EQ(heard, (std::vector<const char*>{"started", "stopped"}));
}

// One player runs all the cases in turn, so each case after the first also shows that a finished
// pass can be followed by another. The stop must be announced exactly once even when no frame was
// played.
TEST_F(RealTimePlayer, APassWithLittleOrNothingToPlayStartsAndEnds)
{
    struct Case {
        const char* what;
        int64_t duration, rangeStart, rangeEnd, position, end;
    };
    const Case cases[] = {
        {"an empty stream", 0, 0, 0, 0, 0},
        {"an empty range at the position", 20000, 1000, 1000, 1000, 1000},
        {"one short frame", 20000, 0, 100, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        player_->SetMasterPlaybackStream(new RampStream(c.duration));
        int stops = 0;
        // Scoped to the loop body, so a stop in a later case is not counted here.
        boost::signals2::scoped_connection stopped =
            player_->GetStoppedSignal().connect([&](boost::intrusive_ptr<Player>) { ++stops; });
        player_->SetPlayRange(c.rangeStart, c.rangeEnd);
        player_->SetStopAtEndTime(true);
        player_->SetPosition(c.position);
        ASSERT_TRUE(player_->Start());
        ASSERT_TRUE(PumpUntil([&] { return player_->IsStopped(); })) << "state " << player_->GetState();
        EXPECT_EQ(player_->GetPosition(), c.end);
        EXPECT_EQ(stops, 1);
    }
}

TEST_F(RealTimePlayer, StopSynchronousAndPauseOnARunningClock)
{
    player_->SetPlayRange(0, 20000);
    // Without looping, 20000 frames could run out before the pause is reached, and the test would
    // meet a player that had stopped by itself.
    player_->SetLooping(true);
    int stops = 0;
    boost::signals2::scoped_connection stopped =
        player_->GetStoppedSignal().connect([&](boost::intrusive_ptr<Player>) { ++stops; });
    ASSERT_TRUE(player_->Start());
    ASSERT_TRUE(PumpUntil([&] { return player_->IsPlaying() && player_->GetPosition() > 2000; })) << player_->GetPosition() << " " << player_->GetState() << " " << zvaudiodevice::GetPeriodCount() << " " << player_->GetUnderrunCount();
    ASSERT_TRUE(player_->Pause());
    const int64_t paused = player_->GetPosition();
    const uint64_t periods = zvaudiodevice::GetPeriodCount();
    // Waiting for more than five further periods shows that the clock goes on while the player is
    // paused, which gives a position that still moved time to show it.
    ASSERT_TRUE(PumpUntil([&] { return zvaudiodevice::GetPeriodCount() > periods + 5; }));
    EXPECT_LE(player_->GetPosition(), paused + 256) << "at most the period under way when paused";
    ASSERT_TRUE(player_->Unpause());
    player_->StopSynchronous(true, true);
    EXPECT_EQ(stops, 1) << "fired before it returned";
    EXPECT_TRUE(player_->IsStopped());
    // Running the queue afterwards would deliver a second, queued stop notification if there were
    // one; the count has to stay at 1.
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    EXPECT_EQ(stops, 1);
}

} // namespace
