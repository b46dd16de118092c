// A session's player records the device's input, on the running clock, into the clips armed on
// its armed tracks: each clip's file, its source sequence and the WAV file at its recorded path.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "FileSizeLimit.h"
#include "MediaTestFiles.h"
#include "PlayerStepping.h"
#include "TempFolders.h"
#include "hbe/ActivePlayerManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "hbe/NewPlayerFactory.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvaudiodevice/AudioDevice.h"
#include "zvaudiodevice/AudioInput.h"
#include "zvaudiodevice/AudioOutput.h"
#include "zvaudiodevice/DevicePort.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvplayer/Player.h"

namespace {

namespace fs = std::filesystem;
using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
using TrackPtr = boost::intrusive_ptr<hbe::AudioClipTrack>;

constexpr int32_t kFramesPerCallback = 256;

bool PumpUntil(const std::function<bool()>& done)
{
    return zvcore::threads::MainThreadQueue::Get().RunUntil(done, std::chrono::seconds(20));
}

class MultitrackRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        zvaudiodevice::DeviceDescription device = zvaudiodevice::DefaultDeviceDescription();
        device.sampleRate = 48000;
        zvaudiodevice::InstallDevice(&device);
        zvaudiodevice::SetFramesPerCallback(kFramesPerCallback);
        zvaudiodevice::SetClockSpeed(20.0);
        zvaudiodevice::SetDevicePorts(
            true, {new zvaudiodevice::DevicePort(1, u"In", true, 2,
                                                 {{zvmediatypes::kAudioChannel_Left, 0}, {zvmediatypes::kAudioChannel_Right, 1}})});
        ASSERT_TRUE(mediatest::WriteSoundFile(input_.string(), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 48000, 48000));
        ASSERT_TRUE(zvaudiodevice::SetInputFile(input_.string()));
        session_->SetDuration(96000);
        player_ = hbe::NewPlayerFactory::Create(session_);
        hbe::ActivePlayerManager::Get().SetActivePlayer(player_);
        zvaudiodevice::StartClock();
    }
    void TearDown() override
    {
        player_->StopSynchronous(true, true);
        zvaudiodevice::StopClock();
        hbe::ActivePlayerManager::Get().SetActivePlayer(nullptr);
        zvaudiodevice::ClearInputFile();
        zvaudiodevice::SetDevicePorts(true, {});
        zvaudiodevice::SetClockSpeed(1.0);
        zvaudiodevice::SetFramesPerCallback(512);
        zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    }

    /// An armed track on the port with a recording clip over [start, end) (a punch region) or
    /// from start on, writing to `name` in the test's folder.
    ClipPtr AddRecordingClip(int32_t port, int64_t start, int64_t end, bool punchRegion, const std::string& name,
                             bool armed = true)
    {
        const TrackPtr track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"T");
        session_->AppendAudioClipTrack(track);
        track->SetInputPortID(port);
        track->ArmForRecord(armed);
        const auto document =
            hbe::AudioSourceSequence::CreateEmpty(u"take", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000));
        const ClipPtr clip = hbe::AudioSourceSequenceClip::CreateClip(
            start, end, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), document);
        clip->ArmForRecord(true);
        clip->SetHasPunchRegion(punchRegion);
        clip->SetRecordedFilePath(zvcore::UTF8to16((root_.Path() / name).string()));
        clip->SetRecordingBitDepth(20);
        EXPECT_TRUE(session_->AddAudioSourceSequenceClip(clip, track, true, true));
        return clip;
    }

    bool StepUntil(const std::function<bool()>& done, int maxPeriods = 4000)
    {
        return hbetest::StepPlayerUntil(player_, done, maxPeriods);
    }

    static std::vector<float> SequenceChannel(const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence, int channel)
    {
        std::vector<float> samples(size_t(sequence->GetDuration()));
        if (samples.empty())
            return samples;
        hbe::AudioSelection audio;
        sequence->CopyAllBlocksInTimeRange(audio, 0, sequence->GetDuration());
        audio[unsigned(channel)].ReadSamples(0, int64_t(samples.size()), samples.data());
        return samples;
    }

    hvtest::TempDir root_;
    fs::path input_ = root_.Path() / "input.wav";
    boost::intrusive_ptr<hbe::MultitrackSequence> session_ =
        hbe::MultitrackSequence::Create(u"s", zvmediatypes::CreateStereoChannelLayout(), 48000);
    boost::intrusive_ptr<zvplayer::Player> player_;
};

TEST_F(MultitrackRecording, EachArmedClipTakesTheInputWhileTheTimeLineIsInsideIt)
{
    const ClipPtr punched = AddRecordingClip(1, 2000, 6000, true, "punched.wav");
    const ClipPtr open = AddRecordingClip(1, 3000, 4000, false, "open.wav");
    const ClipPtr unfed = AddRecordingClip(7, 2000, 6000, true, "unfed.wav");
    const ClipPtr unarmed = AddRecordingClip(1, 2000, 6000, true, "unarmed.wav", false);
    std::vector<const hbe::AudioClip*> announced;
    boost::signals2::scoped_connection watch = punched->GetRecordedVirtualAudioFileChangedSignal().connect(
        [&](hbe::AudioClip* clip) { announced.push_back(clip); });

    player_->SetPosition(1000);
    ASSERT_TRUE(player_->Record());
    ASSERT_TRUE(punched->GetRecordedVirtualAudioFile()) << "each recording clip gets its file at once";
    ASSERT_TRUE(unfed->GetRecordedVirtualAudioFile());
    EXPECT_FALSE(unarmed->GetRecordedVirtualAudioFile()) << "a track that is not armed records nothing";
    EXPECT_EQ(announced.size(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return player_->GetPosition() > 9000; }));
    player_->StopSynchronous(true, true);
    EXPECT_GE(announced.size(), 2u) << "announced again once it holds the recording";

    EXPECT_EQ(punched->GetRecordedVirtualAudioFile()->GetSampleCount(), 4000) << "exactly the punch region";
    EXPECT_GE(open->GetRecordedVirtualAudioFile()->GetSampleCount(), 6000) << "everything after its start";
    EXPECT_EQ(unfed->GetRecordedVirtualAudioFile()->GetSampleCount(), 0) << "its port is not the device's";
    // The input's frames from the start of the pass: the clip at 2000 holds input frames 1000 on.
    const auto source = punched->GetTrueAudioSourceSequence();
    ASSERT_EQ(source->GetDuration(), 4000);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> samples = SequenceChannel(source, c);
        for (int64_t i = 0; i < 4000; i += 37)
            ASSERT_EQ(samples[size_t(i)], mediatest::Signal(c, 1000 + i)) << "channel " << c << " frame " << i;
    }
    EXPECT_EQ(SequenceChannel(open->GetTrueAudioSourceSequence(), 1)[0], mediatest::Signal(1, 2000));
    EXPECT_EQ(unfed->GetTrueAudioSourceSequence()->GetDuration(), 0);

    // The recorded path holds a WAV file in the clip's sample type.
    SF_INFO info{};
    SNDFILE* wav = sf_open((root_.Path() / "punched.wav").c_str(), SFM_READ, &info);
    ASSERT_TRUE(wav);
    EXPECT_EQ(info.frames, 4000);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_PCM_16);
    sf_close(wav);
    EXPECT_FALSE(fs::exists(root_.Path() / "unfed.wav"));
}

// The clock driven period by period, and the device playing a period while the punch-in makes
// the recording ready (as a running clock may): the take still lines up with the time line, the
// first input frame where the device played it, silence before.
TEST_F(MultitrackRecording, APunchInOfARunningPassRecordsFromThere)
{
    zvaudiodevice::StopClock();
    const ClipPtr clip = AddRecordingClip(1, 0, 96000, false, "late.wav");
    clip->ArmForRecord(false);
    ASSERT_TRUE(player_->Start());
    ASSERT_TRUE(StepUntil([&] { return player_->IsPlaying() && player_->GetPosition() > 3000; }));
    clip->ArmForRecord(true);
    int64_t capacity = 0, used = 0;
    zvcore::threads::MainThreadQueue::Get().RunUntil(
        [&] { return player_->GetCommandQueueSizeInfo(capacity, used), used > 1; }, std::chrono::seconds(5));
    int64_t heard = -1;
    boost::signals2::scoped_connection meanwhile =
        clip->GetRecordedVirtualAudioFileChangedSignal().connect([&](hbe::AudioClip*) {
            if (heard >= 0)
                return;
            zvaudiodevice::RunClockPeriods(1);
            heard = player_->GetPosition();
        });
    ASSERT_TRUE(player_->Record());
    ASSERT_EQ(heard, player_->GetRecordingStartPosition() + kFramesPerCallback) << "a period went by meanwhile";
    ASSERT_TRUE(StepUntil([&] { return player_->GetPosition() >= heard + 4000; }));
    const int64_t out = player_->GetPosition();
    player_->StopRecord();
    ASSERT_EQ(clip->GetRecordedVirtualAudioFile()->GetSampleCount(), out) << "exactly up to the punch-out";
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> samples = SequenceChannel(clip->GetTrueAudioSourceSequence(), c);
        ASSERT_EQ(int64_t(samples.size()), out);
        for (int64_t i = 0; i < heard; i += 17)
            ASSERT_EQ(samples[size_t(i)], 0.0f) << "channel " << c << " frame " << i;
        for (int64_t i = heard; i < out; i += 13)
            ASSERT_EQ(samples[size_t(i)], mediatest::Signal(c, i - heard)) << "channel " << c << " frame " << i;
        EXPECT_EQ(samples[size_t(heard)], mediatest::Signal(c, 0));
    }
}

// The clock driven period by period: at the punch-out the last frames are still in the ring (a
// period is a quarter of the frames the ring hands on at once), yet the take holds every one.
TEST_F(MultitrackRecording, APunchOutKeepsEveryFrameRecordedUpToIt)
{
    zvaudiodevice::StopClock();
    const ClipPtr clip = AddRecordingClip(1, 0, 96000, false, "out.wav");
    player_->SetPosition(0);
    ASSERT_TRUE(player_->Record());
    auto& queue = zvcore::threads::MainThreadQueue::Get();
    for (int period = 0; period < 9; ++period) {
        int64_t capacity = 0, used = 0;
        // The worker gets the time it needs to keep ahead; the wait is bounded, not a sleep.
        queue.RunUntil([&] { return player_->GetCommandQueueSizeInfo(capacity, used), used > 1; },
                       std::chrono::milliseconds(200));
        zvaudiodevice::RunClockPeriods(1);
    }
    const int64_t out = player_->GetPosition();
    ASSERT_GT(out % 1024, 0) << "a frame of the ring is still being filled";
    player_->StopRecord();
    ASSERT_EQ(clip->GetRecordedVirtualAudioFile()->GetSampleCount(), out);
    const auto source = clip->GetTrueAudioSourceSequence();
    ASSERT_EQ(source->GetDuration(), out);
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> samples = SequenceChannel(source, c);
        for (int64_t i = 0; i < out; i += 13)
            ASSERT_EQ(samples[size_t(i)], mediatest::Signal(c, i)) << "channel " << c << " frame " << i;
        EXPECT_EQ(samples.back(), mediatest::Signal(c, out - 1));
    }
}

// The take's WAV file is written as the recording ends: a file that cannot be written is a failure
// the stream keeps for its owner, with the file's path and the cause; the next ending starts afresh.
TEST_F(MultitrackRecording, ATakeWhoseFileCannotBeWrittenIsAFailureOfTheEnding)
{
    zvaudiodevice::StopClock();
    // A folder that cannot be made: a file stands where it would be.
    std::ofstream(root_.Path() / "taken") << "a file";
    const ClipPtr clip = AddRecordingClip(1, 0, 96000, false, "taken/take.wav");
    player_->SetPosition(0);
    ASSERT_TRUE(player_->Record());
    ASSERT_TRUE(StepUntil([&] { return player_->GetPosition() >= 4096; }));
    const auto stream = boost::dynamic_pointer_cast<hbe::MultitrackSequencePlaybackStream>(player_->GetMasterPlaybackStream());
    ASSERT_TRUE(stream);
    player_->StopRecord();
    ASSERT_GT(clip->GetTrueAudioSourceSequence()->GetDuration(), 0) << "the audio itself is kept";
    const std::vector<hbe::MultitrackSequencePlaybackStream::TakeWriteFailure> failures = stream->TakeWriteFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].path, clip->GetRecordedFilePath());
    EXPECT_FALSE(failures[0].why.empty());
    EXPECT_TRUE(stream->TakeWriteFailures().empty()) << "taken by the first call";
}

// A punch-in past the clip's start on a full disk: the file has no room for the silence before the
// first frame, yet room for a frame. No frame goes in before its time; once there is room again
// the take goes on with silence up to where its frames belong.
TEST_F(MultitrackRecording, AFileWithNoRoomForTheSilenceBeforeAFramePutsNoFrameEarly)
{
    zvaudiodevice::StopClock();
    const ClipPtr clip = AddRecordingClip(1, 0, 96000, false, "full.wav");
    constexpr int64_t kFrom = 24000;     // the silence before it: 192000 bytes
    constexpr rlim_t kRoom = 96 * 1024; // some hundred frames fit
    player_->SetPosition(kFrom);
    int64_t roomAgain = 0;
    {
        hbetest::FileSizeLimit full(kRoom);
        ASSERT_TRUE(player_->Record());
        ASSERT_TRUE(clip->GetRecordedVirtualAudioFile());
        const fs::path file = zvcore::UTF16to8(clip->GetRecordedVirtualAudioFile()->GetVirtualFilename());
        // Until the recorder has met the full file (the refused silence fills what room there is).
        ASSERT_TRUE(StepUntil([&] {
            std::error_code error;
            return player_->GetPosition() >= kFrom + 4096 && fs::file_size(file, error) >= kRoom;
        }));
        roomAgain = player_->GetPosition();
    }
    ASSERT_TRUE(StepUntil([&] { return player_->GetPosition() >= roomAgain + 8192; }));
    const int64_t out = player_->GetPosition();
    player_->StopRecord();

    ASSERT_EQ(clip->GetRecordedVirtualAudioFile()->GetSampleCount(), out) << "up to the punch-out";
    for (int c = 0; c < 2; ++c) {
        const std::vector<float> samples = SequenceChannel(clip->GetTrueAudioSourceSequence(), c);
        ASSERT_EQ(int64_t(samples.size()), out);
        for (int64_t i = 0; i < kFrom; i += 7)
            ASSERT_EQ(samples[size_t(i)], 0.0f) << "channel " << c << " frame " << i << ": before the punch-in";
        // What the full file lost is silence; every frame it holds is where it was heard.
        for (int64_t i = kFrom; i < out; i += 7) {
            if (samples[size_t(i)] != 0.0f) {
                ASSERT_EQ(samples[size_t(i)], mediatest::Signal(c, i - kFrom)) << "channel " << c << " frame " << i;
            }
        }
        for (int64_t i = roomAgain; i < out; i += 7)
            ASSERT_EQ(samples[size_t(i)], mediatest::Signal(c, i - kFrom)) << "channel " << c << " frame " << i;
    }
}

} // namespace
