// The device's clock pulls a player's audio through its prefetch worker: what the sink receives,
// sample by sample, for play ranges, loops and stops.

#include <sndfile.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolders.h"
#include "TransportTestSupport.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/Clip.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/MultitrackSequenceRenderer.h"
#include "hbe/NewPlayerFactory.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

using namespace transporttest;
using app::Transport;

// Each value is a multiple of 1/65536 from -0.5 to just under 0.5, which a float holds exactly, so
// the tests may compare samples with ==. Left and right differ by one step: frame 0 gives -0.5 and
// -0.5 + 1/65536. The pattern repeats after 32768 frames.
float Ramp(int64_t frame, int channel) { return float((frame * 2 + channel) % 65536) / 65536.0f - 0.5f; }

// Stereo at 48 kHz, built from one buffer per channel rather than interleaved samples. A failed
// AddAudio is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value.
boost::intrusive_ptr<hbe::AudioSourceSequence> RampSequence(int64_t frames)
{
    auto sequence = hbe::AudioSourceSequence::CreateEmpty(u"ramp", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000));
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) {
        left[size_t(i)] = Ramp(i, 0);
        right[size_t(i)] = Ramp(i, 1);
    }
    float* planes[] = {left.data(), right.data()};
    EXPECT_TRUE(sequence->AddAudio(hbe::CreateAudioSelectionFromBuffers(0, frames, 2, planes, 48000), false));
    return sequence;
}

/// The frames of a float WAV, interleaved.
std::vector<float> ReadWav(const std::string& path, int& channels)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return {};
    channels = info.channels;
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

/// Frames [from, to) of the ramp, stereo interleaved.
std::vector<float> RampFrames(int64_t from, int64_t to)
{
    std::vector<float> samples;
    for (int64_t i = from; i < to; ++i) {
        samples.push_back(Ramp(i, 0));
        samples.push_back(Ramp(i, 1));
    }
    return samples;
}

class RealTimePlayback : public TransportFixture {
protected:
    void SetUp() override
    {
        TransportFixture::SetUp();
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.sampleRate = 48000;
        zvaudiodevice::InstallDevice(&device);
        // The file and the 24000-frame selections are whole numbers of 500-frame periods, 96 and
        // 48, so a pass over either ends on a period boundary.
        zvaudiodevice::SetFramesPerCallback(500);
        player_ = hbe::NewPlayerFactory::Create(boost::intrusive_ptr<hbe::AudioSequence>(RampSequence(48000)));
        T().SetPlayer(player_, nullptr);
        ASSERT_TRUE(zvaudiodevice::AttachOutputSink(wav_));
    }
    void TearDown() override
    {
        // The clock stops first, so that no period is pulled while the sink and the player are
        // being taken away.
        zvaudiodevice::StopClock();
        // The result is ignored because Heard may have detached the sink already.
        zvaudiodevice::DetachOutputSink();
        zvaudiodevice::SetFramesPerCallback(512);
        zvaudiodevice::SetClockSpeed(1.0);
        T().SetPlayer(nullptr, nullptr);
        TransportFixture::TearDown();
    }

    /// Runs device periods one at a time, pumping the main thread, until `done` or a bound.
    template <typename Done>
    bool RunPeriodsUntil(Done done, int maxPeriods = 4000)
    {
        auto& queue = zvcore::threads::MainThreadQueue::Get();
        // 4000 periods of 500 frames are 2,000,000 frames, some 41 seconds of audio, so a player
        // that does not stop ends the loop with false rather than hanging the test.
        for (int i = 0; i < maxPeriods; ++i) {
            // The worker gets the time it needs to keep ahead; the wait is bounded, not a sleep.
            queue.RunUntil([&] { return player_->GetCommandQueueSizeInfo(capacity_, used_), used_ > 1 || done(); },
                           std::chrono::milliseconds(200));
            // Tested before the period runs, so the clock goes no further than the first period
            // that meets the condition. The looping test relies on this for its exact frame count.
            if (done())
                return true;
            zvaudiodevice::RunClockPeriods(1);
            queue.RunUntilIdle();
        }
        return done();
    }
    bool RunToStop()
    {
        return RunPeriodsUntil([&] { return player_->IsStopped(); });
    }
    std::vector<float> Heard()
    {
        // The sink is detached before its file is read, so a test calls this once, after its last
        // pass.
        EXPECT_TRUE(zvaudiodevice::DetachOutputSink());
        int channels = 0;
        std::vector<float> samples = ReadWav(wav_, channels);
        EXPECT_EQ(channels, 2);
        return samples;
    }

    hvtest::TempDir files_;
    const std::string wav_ = (files_ / "heard.wav").string();
    boost::intrusive_ptr<zvplayer::Player> player_;
    // The last answer of GetCommandQueueSizeInfo, refreshed on each poll in RunPeriodsUntil, which
    // waits for more than one used entry before it runs a period.
    int64_t capacity_ = 0, used_ = 0;
};

TEST_F(RealTimePlayback, TheWholeFileAndASelectionAsHeard)
{
    ASSERT_TRUE(T().Play());
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(player_->GetPosition(), 48000);
    EXPECT_EQ(T().GetState().Get() & Transport::kTransportState_Playing, 0u);

    // Only the selection, played from inside it.
    T().SetSelectionRange(12000, 24000, false);
    // The first pass left the position at 48000. From outside the selection playback would run to
    // the end of the file, so the position is moved to the selection's start.
    player_->SetPosition(12000);
    ASSERT_TRUE(T().Play());
    ASSERT_TRUE(RunToStop());
    std::vector<float> expected = RampFrames(0, 48000);
    const std::vector<float> selection = RampFrames(12000, 36000);
    expected.insert(expected.end(), selection.begin(), selection.end());
    EXPECT_EQ(Heard(), expected);
}

TEST_F(RealTimePlayback, LoopingASelectionThreePasses)
{
    T().SetSelectionRange(12000, 24000, false);
    player_->SetPosition(12000);
    player_->SetLooping(true);
    ASSERT_TRUE(T().Play());
    // A looping player does not stop by itself, so the sink's frame count ends the run: 72000
    // frames after 144 periods.
    ASSERT_TRUE(RunPeriodsUntil([&] { return zvaudiodevice::GetOutputSinkFrameCount() >= 3 * 24000; }));
    ASSERT_EQ(zvaudiodevice::GetOutputSinkFrameCount(), 3 * 24000) << "periods of 500 end on the pass";
    ASSERT_TRUE(T().Stop());
    std::vector<float> expected;
    for (int pass = 0; pass < 3; ++pass) {
        const std::vector<float> frames = RampFrames(12000, 36000);
        expected.insert(expected.end(), frames.begin(), frames.end());
    }
    EXPECT_EQ(Heard(), expected);
}

TEST_F(RealTimePlayback, SkipSelectionPlaysTheRollsAroundIt)
{
    // 0.1 s at 48 kHz is 4800 frames: the pre-roll is 12000 - 4800 = 7200 to 12000, the post-roll
    // 36000 to 36000 + 4800 = 40800.
    app::ApplicationSettings::Get().SetValue<float>(app::kSection_RootPrefsPlayer, u"SkipSelectionPrePostRoll", 0.1f,
                                                    nullptr, kFile);
    auto access = std::make_shared<TestDocumentAccess>();
    app::TransportDocumentAccess::Install(access);
    ASSERT_TRUE(T().ToggleSkipSelection());
    T().SetSelectionRange(12000, 24000, false);
    // Inside the selection, so the position gives no new pre-roll and the stored 0.1 s holds;
    // playback still starts at 7200.
    player_->SetPosition(20000);
    ASSERT_TRUE(T().Play());
    ASSERT_TRUE(RunToStop());
    std::vector<float> expected = RampFrames(7200, 12000);
    const std::vector<float> post = RampFrames(36000, 40800);
    expected.insert(expected.end(), post.begin(), post.end());
    EXPECT_EQ(Heard(), expected);
}

TEST_F(RealTimePlayback, ARunningClockStopsOnRequestWithTheSignalBeforeStopReturns)
{
    zvaudiodevice::SetClockSpeed(8.0);
    zvaudiodevice::StartClock();
    ASSERT_TRUE(T().Play());
    auto& queue = zvcore::threads::MainThreadQueue::Get();
    ASSERT_TRUE(queue.RunUntil([&] { return player_->GetPosition() > 4000; }, std::chrono::seconds(10)));
    int stops = 0;
    boost::signals2::scoped_connection c = T().ConnectTransportStopped([&] { ++stops; });
    ASSERT_TRUE(T().Stop());
    EXPECT_EQ(stops, 1) << "before Stop returned";
    EXPECT_TRUE(player_->IsStopped());
    // Read while the clock still runs. The comparison with RampFrames(0, heard) would fail if a
    // frame reached the sink after Stop returned.
    const int64_t heard = zvaudiodevice::GetOutputSinkFrameCount();
    EXPECT_GT(heard, 4000);
    EXPECT_LT(heard, 48000);
    zvaudiodevice::StopClock();
    queue.RunUntilIdle(); // a late notice of the old pass changes nothing
    EXPECT_TRUE(player_->IsStopped());
    EXPECT_EQ(stops, 1);
    const std::vector<float> samples = Heard();
    EXPECT_EQ(samples, RampFrames(0, heard)) << "what was heard is the file's start, without gaps";
}

TEST_F(RealTimePlayback, ASessionPlaysItsMixAndFollowsItsEdits)
{
    auto session = hbe::MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 48000);
    auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"T");
    session->AppendAudioClipTrack(track);
    const auto source = RampSequence(30000);
    // The 30000 source frames sit at 6000 to 36000 of the session, leaving silence on both sides
    // within the duration of 48000.
    auto clip = hbe::AudioSourceSequenceClip::CreateClip(6000, 36000, 0, source->GetAudioFormat(), source);
    ASSERT_TRUE(session->AddAudioSourceSequenceClip(clip, track, false, true));
    session->SetDuration(48000);
    // What the mixer makes of it offline, for comparison.
    std::vector<float> left(48000), right(48000);
    {
        boost::intrusive_ptr<hbe::MultitrackSequenceRenderer> reference(new hbe::MultitrackSequenceRenderer(session));
        ASSERT_TRUE(reference->Refresh());
        float* planes[] = {left.data(), right.data()};
        reference->Render(0, 48000, 2, planes);
    }
    std::vector<float> mix;
    for (size_t i = 0; i < left.size(); ++i) {
        mix.push_back(left[i]);
        mix.push_back(right[i]);
    }
    ASSERT_NE(mix, std::vector<float>(mix.size(), 0.0f));

    // Takes the place of the ramp player; the sink attached in SetUp stays and hears both passes.
    player_ = hbe::NewPlayerFactory::Create(session);
    T().SetPlayer(player_, nullptr);
    ASSERT_TRUE(T().Play());
    ASSERT_TRUE(RunToStop());
    EXPECT_EQ(player_->GetPosition(), 48000);

    // Taking the clip away while it plays is heard: silence soon after.
    player_->SetPosition(0);
    ASSERT_TRUE(T().Play());
    ASSERT_TRUE(RunPeriodsUntil([&] { return player_->GetPosition() >= 10000; }));
    ASSERT_TRUE(session->RemoveAudioSourceSequenceClip(clip, track));
    ASSERT_TRUE(RunToStop());
    const std::vector<float> heard = Heard();
    ASSERT_EQ(heard.size(), size_t(2 * 48000 * 2));
    EXPECT_EQ(std::vector<float>(heard.begin(), heard.begin() + 2 * 48000), mix) << "the first pass, as mixed";
    const std::vector<float> second(heard.begin() + 2 * 48000, heard.end());
    // Only the frames pulled before the edit must equal the mix. The stretch from 10000 to 30000
    // is left unchecked, as frames fetched ahead may still hold the clip.
    EXPECT_EQ(std::vector<float>(second.begin(), second.begin() + 2 * 10000),
              std::vector<float>(mix.begin(), mix.begin() + 2 * 10000));
    // The clip would have sounded until 36000, so silence from 30000 on shows that the edit
    // reached the running pass.
    EXPECT_EQ(std::vector<float>(second.begin() + 2 * 30000, second.end()), std::vector<float>(2 * 18000, 0.0f))
        << "the edit renewed the pass's snapshot";
}

} // namespace
