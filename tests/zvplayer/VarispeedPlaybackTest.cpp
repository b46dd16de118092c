// Playback at speeds other than 1 on the manual clock: what is heard is the source read at the
// speed (resampled, or reversed), and the position moves by the speed for each frame heard.

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvplayer/Player.h"

namespace {

using zvplayer::Player;

// Ten seconds at 48000 frames a second, long enough that the runs started at 200000 reach neither
// end.
constexpr int64_t kLength = 480000;
constexpr int32_t kPeriod = 256;

// A 60 Hz sine, 800 frames to a cycle. It changes slowly from one frame to the next, so resampling
// it adds little error, yet a position wrong by one frame still shows in the exact comparisons.
double Tone(int64_t position) { return std::sin(2.0 * std::numbers::pi * 60.0 * double(position) / 48000.0); }

class ToneSource : public zvplayer::AudioRenderSource {
public:
    int32_t GetChannelCount() const override { return 1; }
    void Render(int64_t position, int32_t count, float* const* planes) override
    {
        for (int32_t i = 0; i < count; ++i)
            planes[0][i] = float(Tone(position + i));
    }
};

class ToneStream : public zvcore::utility::RefCountedObject, public zvplayer::AudioPlaybackStream {
public:
    int64_t GetDuration() const override { return kLength; }
    double GetTimeScale() const override { return 48000.0; }
    void SetInputMonitoring(bool) override {}
    std::unique_ptr<zvplayer::AudioRenderSource> CreateRenderSource() const override
    {
        return std::make_unique<ToneSource>();
    }
};

// Keeps the first channel of what the player gives the device.
class Listener : public zvaudiodevice::AudioOutputCallback {
public:
    explicit Listener(zvaudiodevice::AudioOutputCallback* player) : player_(player) {}
    // Only the frames the player says it produced are kept, not the whole period. The size of
    // heard is therefore the number of frames really played, also when a pass ends partway through
    // a period.
    int32_t RenderOutput(float* const* channels, int32_t channelCount, int32_t frames) override
    {
        const int32_t produced = player_->RenderOutput(channels, channelCount, frames);
        heard.insert(heard.end(), channels[0], channels[0] + produced);
        return produced;
    }
    std::vector<float> heard;

private:
    zvaudiodevice::AudioOutputCallback* player_;
};

class VarispeedPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.sampleRate = 48000;
        zvaudiodevice::InstallDevice(&device);
        zvaudiodevice::SetFramesPerCallback(kPeriod);
        player_->SetMasterPlaybackStream(new ToneStream);
        zvaudiodevice::SetOutputCallback(&listener_);
    }
    // The player is stopped while its callback is still installed, and the queue is run last so
    // that no notification is left over for the next test.
    void TearDown() override
    {
        player_->StopSynchronous(true, true);
        zvaudiodevice::SetOutputCallback(nullptr);
        zvaudiodevice::SetFramesPerCallback(512);
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }
    // One period once the worker has filled its ring (or the pass has ended).
    void RunPeriod()
    {
        // One entry short of capacity already counts as full. Waiting for this before each period
        // keeps the outcome independent of how fast the worker runs, and the stopped check
        // prevents a wait for frames that will not come.
        const auto ready = [&] {
            int64_t capacity = 0;
            int64_t used = 0;
            player_->GetCommandQueueSizeInfo(capacity, used);
            return used + 1 >= capacity || player_->IsStopped();
        };
        ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil(ready, std::chrono::seconds(20)));
        zvaudiodevice::RunClockPeriods(1);
    }

    // Has to stay declared before listener_, whose initializer calls it; members are initialized
    // in the order of their declaration.
    boost::intrusive_ptr<Player> player_ = Player::Create();
    Listener listener_{player_->GetOutputCallback()};
};

TEST_F(VarispeedPlayback, HeardAtTheSpeedWithThePositionMovingBySpeedPerFrame)
{
    struct Case {
        float speed;
        double tolerance;
    };
    // A tolerance of 0 marks the case that needs no resampling: at -1 the source frames are heard
    // unchanged in reverse order, so they are compared from the first sample and almost exactly.
    for (const Case& c : {Case{2.0f, 1e-3}, Case{-1.0f, 0.0}, Case{-2.0f, 1e-3}, Case{0.5f, 1e-3}}) {
        SCOPED_TRACE(c.speed);
        listener_.heard.clear();
        const int64_t start = 200000;
        player_->SetPosition(start);
        player_->SetSpeed(c.speed);
        ASSERT_TRUE(player_->Start());
        std::vector<int64_t> positions;
        for (int i = 0; i < 40; ++i) {
            RunPeriod();
            // Periods before the first frame is heard are left out, so that entry p stands for p +
            // 1 periods heard. At speed 2 entry 0 should be 200000 + 2 * 256 = 200512, at speed
            // 0.5 it should be 200128.
            if (!listener_.heard.empty())
                positions.push_back(player_->GetPosition());
        }
        ASSERT_GE(listener_.heard.size(), size_t(30 * kPeriod));
        // Period by period, the position is where the frames heard so far lead.
        for (size_t p = 0; p < positions.size(); ++p)
            EXPECT_NEAR(double(positions[p]), double(start) + c.speed * double((p + 1) * kPeriod), 1.0) << p;
        // Sample k holds the source at start + speed * k (backwards: the frame before it); the
        // resampler's first samples settle from silence.
        const size_t settled = c.tolerance == 0.0 ? 0 : 512;
        double worst = 0.0;
        for (size_t k = settled; k < listener_.heard.size(); ++k) {
            // Playing backwards from 200000, the first frame heard is 199999, since a position
            // lies before the frame of the same number. At speed -2, sample 1 is read at 200000 -
            // 2 - 1 = 199997.
            const double at = double(start) + double(c.speed) * double(k) - (c.speed < 0 ? 1.0 : 0.0);
            const double expected = c.tolerance == 0.0 ? Tone(int64_t(at)) : std::sin(2.0 * std::numbers::pi * 60.0 * at / 48000.0);
            worst = std::max(worst, std::fabs(double(listener_.heard[k]) - expected));
        }
        EXPECT_LE(worst, c.tolerance == 0.0 ? 1e-6 : c.tolerance);
        // Stopped and drained before the next case sets a new position and speed on the same
        // player.
        player_->StopSynchronous(true, true);
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }
}

// Backward play at -1 is not resampled, so samples can be compared for equality with the tone, and
// any skipped or repeated frame fails the test.
TEST_F(VarispeedPlayback, BackwardsStopsAtTheStartAndASpeedChangeGoesOnFromThePositionHeard)
{
    player_->SetPosition(3000);
    player_->SetSpeed(-1.0f);
    ASSERT_TRUE(player_->Start());
    // The whole pass is three frames of the worker's: once they are there, the clock runs on.
    ASSERT_TRUE(zvcore::threads::MainThreadQueue::Get().RunUntil(
        [&] {
            int64_t capacity = 0;
            int64_t used = 0;
            player_->GetCommandQueueSizeInfo(capacity, used);
            return used >= 3;
        },
        std::chrono::seconds(20)));
    // 3000 frames are 11 full periods (2816) and 184 frames more, so the pass ends in the twelfth
    // period, where i is 11. Up to then the queue is run without waiting; from there on it gets up
    // to two seconds for the stop to come through. RunPeriod is not used, as so short a pass need
    // not fill the ring.
    for (int i = 0; i < 40 && !player_->IsStopped(); ++i) {
        zvaudiodevice::RunClockPeriods(1);
        zvcore::threads::MainThreadQueue::Get().RunUntil([&] { return player_->IsStopped(); },
                                                         std::chrono::milliseconds(i < 11 ? 0 : 2000));
    }
    EXPECT_TRUE(player_->IsStopped());
    EXPECT_EQ(player_->GetPosition(), 0);
    ASSERT_EQ(listener_.heard.size(), size_t(3000));
    for (size_t k = 0; k < listener_.heard.size(); ++k)
        ASSERT_EQ(listener_.heard[k], float(Tone(int64_t(2999 - k)))) << k;

    listener_.heard.clear();
    player_->SetPosition(10000);
    player_->SetSpeed(1.0f);
    ASSERT_TRUE(player_->Start());
    for (int i = 0; i < 4; ++i)
        RunPeriod();
    const int64_t turned = player_->GetPosition();
    // At speed 1 the position moves one for each frame heard: after four full periods it is 10000
    // + 1024 = 11024.
    EXPECT_EQ(turned, 10000 + int64_t(listener_.heard.size()));
    // The speed is changed while the pass is running, with frames for the old direction already
    // prepared by the worker. None of them may be heard after this point.
    player_->SetSpeed(-1.0f);
    const size_t before = listener_.heard.size();
    for (int i = 0; i < 4; ++i)
        RunPeriod();
    // After the turn, the frames heard run back from where the position was.
    ASSERT_GE(listener_.heard.size(), before + size_t(kPeriod));
    const int64_t now = player_->GetPosition();
    // Measured against the frames really heard since the turn, so the check holds even if some of
    // the four periods gave fewer frames. If the turn was at 11024, the next frame heard is 11023.
    EXPECT_EQ(now, turned - int64_t(listener_.heard.size() - before));
    for (size_t k = before; k < listener_.heard.size(); ++k)
        ASSERT_EQ(listener_.heard[k], float(Tone(turned - 1 - int64_t(k - before)))) << k;
}

} // namespace
