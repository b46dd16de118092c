// A punch-in of a running pass of a sequence's player, with the device clock run period by period:
// the take lines up with the time line even when the device plays on while the recording is made
// ready (as a running clock may).

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "AudioTestSignals.h"
#include "MediaTestFiles.h"
#include "PlayerStepping.h"
#include "TempFolders.h"
#include "hbe/ActivePlayerManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioInputSource.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/NewPlayerFactory.h"
#include "hbe/RecordingBlockSignal.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioInput.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvplayer/Player.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFramesPerCallback = 256;
constexpr int64_t kLength = 96000;

// Calls `action` on the first line of the recording channel, on the thread that traces it.
class OnRecordingTrace final : public zvcore::debug::TraceHandler {
public:
    explicit OnRecordingTrace(std::function<void()> action) : action_(std::move(action)) {}
    void HandleTrace(const std::string& line) override
    {
        if (action_ && line.find("<HvLog.Recording>") != std::string::npos)
            std::exchange(action_, nullptr)();
    }

private:
    std::function<void()> action_;
};

class WaveformPunchIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.sampleRate = 48000;
        zvaudiodevice::InstallDevice(&device);
        zvaudiodevice::SetFramesPerCallback(kFramesPerCallback);
        zvaudiodevice::SetDevicePorts(
            true, {new zvaudiodevice::DevicePort(1, u"In", true, 2,
                                                 {{zvmediatypes::kAudioChannel_Left, 0}, {zvmediatypes::kAudioChannel_Right, 1}})});
        ASSERT_TRUE(mediatest::WriteSoundFile(input_.string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000));
        ASSERT_TRUE(zvaudiodevice::SetInputFile(input_.string()));
        zvaudiodevice::StopClock();
        player_ = hbe::NewPlayerFactory::Create(boost::intrusive_ptr<hbe::AudioSequence>(sequence_));
        hbe::ActivePlayerManager::Get().SetActivePlayer(player_);
        auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(player_->GetMasterPlaybackStream().get());
        ASSERT_NE(stream, nullptr);
        blockConnection_ = stream->GetRecordingSourceBlockSelectionReadySignal().connect(
            [this](int64_t start, int64_t length, const hbe::AudioSelection&) { blocks_.push_back({start, length}); });
    }
    void TearDown() override
    {
        zvcore::debug::InstallMasterTraceHandler(nullptr);
        zvcore::debug::DisableTraceChannel("HvLog.Recording");
        player_->StopSynchronous(true, true);
        hbe::ActivePlayerManager::Get().SetActivePlayer(nullptr);
        zvaudiodevice::ClearInputFile();
        zvaudiodevice::SetDevicePorts(true, {});
        zvaudiodevice::SetFramesPerCallback(512);
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }

    /// Waits (bounded) until the pass's worker has frames ready for the clock.
    void WaitForWorker()
    {
        int64_t capacity = 0, used = 0;
        zvcore::threads::MainThreadQueue::Get().RunUntil(
            [&] { return player_->GetCommandQueueSizeInfo(capacity, used), used > 1; }, std::chrono::seconds(5));
    }

    bool StepUntil(const std::function<bool()>& done, int maxPeriods = 4000)
    {
        return hbetest::StepPlayerUntil(player_, done, maxPeriods);
    }

    std::vector<float> SequenceChannel(int channel) const
    {
        std::vector<float> samples(size_t(sequence_->GetDuration()));
        hbe::AudioSelection audio;
        sequence_->CopyAllBlocksInTimeRange(audio, 0, sequence_->GetDuration());
        audio[unsigned(channel)].ReadSamples(0, int64_t(samples.size()), samples.data());
        return samples;
    }

    hvtest::TempDir root_;
    fs::path input_ = root_.Path() / "input.wav";
    boost::intrusive_ptr<hbe::AudioSourceSequence> sequence_ = hbetest::MakeSequence(2, kLength, 48000);
    boost::intrusive_ptr<zvplayer::Player> player_;
    struct Block {
        int64_t start, length;
    };
    std::vector<Block> blocks_;
    boost::signals2::scoped_connection blockConnection_;
};

// The device plays a period between the punch-in's reading of the position and the recording
// switched on: the take begins where the device captured its first frame, so the audio before it
// stays whole and the take follows without a gap, and it ends exactly at the punch-out; the audio
// around the take stays.
TEST_F(WaveformPunchIn, ARunningPassRecordsEachFrameWhereTheDevicePlayedIt)
{
    ASSERT_TRUE(player_->Start());
    ASSERT_TRUE(StepUntil([&] { return player_->IsPlaying() && player_->GetPosition() > 3000; }));
    WaitForWorker();
    int64_t heard = -1;
    OnRecordingTrace meanwhile([&] {
        zvaudiodevice::RunClockPeriods(1);
        heard = player_->GetPosition();
    });
    zvcore::debug::EnableTraceChannel("HvLog.Recording");
    zvcore::debug::InstallMasterTraceHandler(&meanwhile);
    ASSERT_TRUE(player_->Record());
    zvcore::debug::InstallMasterTraceHandler(nullptr);
    const int64_t asked = player_->GetRecordingStartPosition();
    ASSERT_EQ(heard, asked + kFramesPerCallback) << "a period went by meanwhile";
    ASSERT_TRUE(StepUntil([&] { return player_->GetPosition() >= heard + 4000; }));
    const int64_t out = player_->GetPosition();
    // The stream's recording buffer is the player's ring of input frames while the pass records.
    auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(player_->GetMasterPlaybackStream().get());
    int64_t capacity = 0, used = -1, ringCapacity = 0, ringUsed = 0;
    stream->GetRecordingBufferSizeInfo(capacity, used);
    player_->GetRecordingBufferSizeInfo(ringCapacity, ringUsed);
    EXPECT_GT(capacity, 0);
    EXPECT_EQ(capacity, ringCapacity);
    EXPECT_TRUE(used >= 0 && used <= capacity) << used;
    player_->StopRecord();
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    stream->GetRecordingBufferSizeInfo(capacity, used);
    EXPECT_EQ(capacity, 0) << "nothing records";
    EXPECT_EQ(used, 0);

    EXPECT_EQ(player_->GetRecordingStartPosition(), heard) << "the punch lies where capture began";
    ASSERT_FALSE(blocks_.empty());
    EXPECT_EQ(blocks_.front().start, heard) << "the take starts at the first frame captured";
    int64_t end = heard;
    for (const Block& b : blocks_) {
        EXPECT_EQ(b.start, end) << "blocks follow each other";
        end = b.start + b.length;
    }
    EXPECT_EQ(end, out) << "exactly up to the punch-out";
    ASSERT_EQ(sequence_->GetDuration(), kLength);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> samples = SequenceChannel(c);
        for (int64_t i = 0; i < kLength; i += (i >= asked - 2 && i < out + 2) ? 1 : 97) {
            const float expected = i >= heard && i < out ? mediatest::Signal(c, i - heard) : hbetest::Tag(c, i);
            ASSERT_EQ(samples[size_t(i)], expected) << "channel " << c << " frame " << i;
        }
    }
}

// A looping recording: after the loop-back the take goes on after what it holds, as before; no
// frame is lost for lying before the recording's start on the time line.
TEST_F(WaveformPunchIn, ALoopPassGoesOnAfterWhatTheTakeHolds)
{
    constexpr int64_t kLoopEnd = 20000;
    constexpr int64_t kFrom = kLoopEnd - 1000;
    player_->SetPlayRange(0, kLoopEnd);
    player_->SetLooping(true);
    player_->SetPosition(kFrom);
    ASSERT_TRUE(player_->Record());
    ASSERT_TRUE(StepUntil([&] { return player_->IsPlaying() && player_->GetPosition() >= 3000 &&
                                       player_->GetPosition() < kFrom; }))
        << "looped back and past the first frames of the loop";
    const int64_t out = player_->GetPosition();
    player_->StopRecord();
    player_->SetLooping(false);
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();

    const int64_t taken = (kLoopEnd - kFrom) + out;
    ASSERT_FALSE(blocks_.empty());
    EXPECT_EQ(blocks_.front().start, kFrom);
    EXPECT_EQ(blocks_.back().start + blocks_.back().length, kFrom + taken);
    ASSERT_EQ(sequence_->GetDuration(), std::max(kLength, kFrom + taken));
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> samples = SequenceChannel(c);
        for (int64_t i = kFrom - 2; i < kFrom + taken + 2; ++i) {
            const float expected = i >= kFrom && i < kFrom + taken ? mediatest::Signal(c, i - kFrom) : hbetest::Tag(c, i);
            ASSERT_EQ(samples[size_t(i)], expected) << "channel " << c << " frame " << i;
        }
    }
}

} // namespace

// An input given with more channels than the sequence records the sequence's channels from the
// device and nothing of the rest; the pass's frames hold only the sequence's channels.
TEST_F(WaveformPunchIn, AnInputWiderThanTheSequenceRecordsItsChannels)
{
    auto* stream = dynamic_cast<hbe::AudioSourceSequencePlaybackStream*>(player_->GetMasterPlaybackStream().get());
    ASSERT_NE(stream, nullptr);
    stream->SetAudioInputSource(hbe::AudioInputSource::Create(hbe::AudioFormat::CreateDefaultAudioFormat(3, 48000)));
    constexpr int64_t kFrom = 1000;
    player_->SetPosition(kFrom);
    ASSERT_TRUE(player_->Record());
    ASSERT_TRUE(StepUntil([&] { return player_->IsPlaying() && player_->GetPosition() >= kFrom + 4000; }));
    const int64_t out = player_->GetPosition();
    player_->StopRecord();
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();

    ASSERT_FALSE(blocks_.empty());
    EXPECT_EQ(blocks_.front().start, kFrom);
    EXPECT_EQ(blocks_.back().start + blocks_.back().length, out);
    ASSERT_EQ(sequence_->GetDuration(), kLength);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> samples = SequenceChannel(c);
        for (int64_t i = kFrom; i < out; ++i)
            ASSERT_EQ(samples[size_t(i)], mediatest::Signal(c, i - kFrom)) << "channel " << c << " frame " << i;
    }
}
