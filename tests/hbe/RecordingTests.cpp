// Recording into a sequence through the stream of its player: the input's frames reach the file at
// once and the sequence on the main thread, buffer by buffer, with the audio that was there.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "AudioTestSignals.h"
#include "hbe/AudioInputSource.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioSourceSequencePlaybackStream.h"
#include "hbe/NewPlayerFactory.h"
#include "hbe/PlayerAudioFileInterface.h"
#include "hbe/RecordingBlockSignal.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/threads/Threads.h"
#include "zvplayer/Player.h"

using namespace hbe;

namespace {

// Each test builds a Recorder over a generated sequence, starts a pass with Record, pushes
// numbered frames with Push and lets Pump deliver them. Results are compared by sample value: Tag
// gives what the sequence held and Input what was recorded, so one value tells the source, channel
// and frame. Checks on the file can follow a push directly, while checks on recorded blocks and
// the changed sequence have to come after Pump.
constexpr int kRate = 48000;

// Input sample i of channel c: distinct from every sample of the sequences made by MakeSequence.
float Input(int c, int64_t i) { return -hbetest::Tag(c, i) - 1.0f; }

void Pump() { zvcore::threads::MainThreadQueue::Get().RunUntilIdle(); }

// Reads every channel from position 0, so an index into the result is a position in the sequence.
std::vector<float> Read(const AudioSourceSequence& sequence, int channel)
{
    // An empty sequence gives an empty vector here, before any audio is asked for.
    if (sequence.GetDuration() == 0)
        return {};
    // GetAudioData is passed the sequence's channel count and one pointer per channel, so all
    // planes are filled although one is returned.
    std::vector<std::vector<float>> planes(size_t(sequence.GetChannelCount()),
                                           std::vector<float>(size_t(sequence.GetDuration())));
    std::vector<float*> ptrs;
    for (auto& p : planes)
        ptrs.push_back(p.data());
    EXPECT_TRUE(sequence.GetAudioData(0, sequence.GetDuration(), sequence.GetChannelCount(), ptrs.data(), false));
    return planes[size_t(channel)];
}

std::vector<float> Read(const AudioSelection& audio, unsigned channel)
{
    // A channel the selection lacks reads as empty, which lets the "before" of an empty sequence
    // compare equal to its empty original.
    const auto it = audio.find(channel);
    if (it == audio.end())
        return {};
    std::vector<float> out(size_t(it->second.GetLength()));
    it->second.ReadSamples(0, it->second.GetLength(), out.data());
    return out;
}

// Holds its own AudioSelection, so a test can inspect it, or add it back to the sequence, long
// after the signal has returned.
struct Block {
    int64_t start, length;
    AudioSelection before;
};

// A sequence's player with an input attached, and the blocks its stream announced.
struct Recorder {
    explicit Recorder(boost::intrusive_ptr<AudioSourceSequence> seq, int inputChannels = 2, int inputRate = kRate)
        : sequence(std::move(seq)), player(NewPlayerFactory::Create(boost::intrusive_ptr<AudioSequence>(sequence))),
          stream(dynamic_cast<AudioSourceSequencePlaybackStream*>(player->GetMasterPlaybackStream().get())),
          input(AudioInputSource::Create(AudioFormat::CreateDefaultAudioFormat(inputChannels, inputRate)))
    {
        stream->SetAudioInputSource(input);
        // The callback keeps `this`, so a Recorder must stay where it was constructed.
        connection = stream->GetRecordingSourceBlockSelectionReadySignal().connect(
            [this](int64_t start, int64_t length, const AudioSelection& before) {
                blocks.push_back({start, length, before});
                // One call off the main thread leaves this false for good. It is also true when no
                // block came, so tests check the block count as well.
                onMainThread = onMainThread && zvcore::threads::CurrentThreadIsRegisteredMainThread();
            });
    }
    void Record(int64_t position)
    {
        // The position is set first because the pass starts from it; the `true` below asks for
        // recording, where `false` would only play.
        player->SetPosition(position);
        player->SetState(zvplayer::Player::kState_Playing, true);
    }
    // Pushes `count` input frames numbered from `first`.
    bool Push(int64_t first, int64_t count)
    {
        // `first` only chooses the sample values: Push(0, 700) followed by Push(700, 600) supplies
        // one unbroken run of frames 0 to 1299.
        std::vector<std::vector<float>> planes(size_t(input->GetAudioFormat().GetChannelCount()));
        std::vector<const float*> ptrs;
        for (size_t c = 0; c < planes.size(); ++c) {
            for (int64_t i = 0; i < count; ++i)
                planes[c].push_back(Input(int(c), first + i));
            // The pointer is taken once the plane is full, since push_back may move its storage.
            ptrs.push_back(planes[c].data());
        }
        return input->PushFrames(ptrs.data(), count);
    }
    boost::intrusive_ptr<afs::VirtualAudioFile> File() const
    {
        // Without a file interface, as before a pass or after a stop, the cast gives null and so
        // does this method.
        auto* fileInterface = dynamic_cast<PlayerAudioFileInterface*>(input->GetAudioFileInterface().get());
        return fileInterface ? fileInterface->GetVirtualAudioFile() : nullptr;
    }

    // Declaration order matters: the player is built from the sequence and the stream is looked up
    // in the player. The connection comes last so that it is cut before the blocks its callback
    // writes to are destroyed.
    boost::intrusive_ptr<AudioSourceSequence> sequence;
    boost::intrusive_ptr<zvplayer::Player> player;
    // Not owned; it is usable only while the player keeps its master stream.
    AudioSourceSequencePlaybackStream* stream;
    boost::intrusive_ptr<AudioInputSource> input;
    std::vector<Block> blocks;
    bool onMainThread = true;
    boost::signals2::scoped_connection connection;
};

TEST(Recording, EachBufferGoesIntoTheSequenceAtTheRecordPositionWithTheWholeContentBefore)
{
    struct Case {
        const char* what;
        int64_t length, position, expectedDuration;
    };
    // The expected duration is the larger of the old length and position + 1300, the two pushes
    // together: 4500 + 1300 = 5800 outgrows 5000, but 1000 + 1300 = 2300 does not.
    for (const Case& c : {Case{"punch-in mid-file", 5000, 1000, 5000}, Case{"over the end", 5000, 4500, 5800},
                          Case{"into an empty sequence", 0, 0, 1300}, Case{"past the end", 2000, 3000, 4300}}) {
        SCOPED_TRACE(c.what);
        Recorder r(hbetest::MakeSequence(2, c.length, kRate));
        const std::vector<float> original = Read(*r.sequence, 1);
        r.Record(c.position);
        ASSERT_TRUE(r.Push(0, 700));
        ASSERT_TRUE(r.Push(700, 600));
        Pump();

        ASSERT_EQ(r.blocks.size(), 2u);
        EXPECT_EQ(r.blocks[0].start, c.position);
        EXPECT_EQ(r.blocks[0].length, 700);
        EXPECT_EQ(r.blocks[1].start, c.position + 700);
        EXPECT_EQ(r.blocks[1].length, 600);
        EXPECT_EQ(r.sequence->GetDuration(), c.expectedDuration);
        // The first block's audio before is the original, all of it and from 0.
        EXPECT_EQ(Read(r.blocks[0].before, 1), original);
        if (c.length > 0)
            EXPECT_EQ(r.blocks[0].before.at(1).GetStart(), 0);
        else
            EXPECT_TRUE(r.blocks[0].before.empty());
        // The second "before" already contains the first block: recording at 4500 over 5000
        // samples gives 5200.
        EXPECT_EQ(GetSelectionLength(r.blocks[1].before), std::max(c.length, c.position + 700));

        const std::vector<float> now = Read(*r.sequence, 1);
        for (int64_t i = 0; i < c.expectedDuration; ++i) {
            // Silence is expected where neither recording nor original reaches, as in 2000 to 2999
            // when recording starts at 3000.
            float expected = 0.0f;
            if (i >= c.position && i < c.position + 1300)
                expected = Input(1, i - c.position);
            else if (i < c.length)
                expected = original[size_t(i)];
            ASSERT_EQ(now[size_t(i)], expected) << i;
        }
        EXPECT_TRUE(r.onMainThread);
    }
}

TEST(Recording, FramesReachTheFileWhenPushedAndTheSequenceOnlyOnTheMainThread)
{
    Recorder r(hbetest::MakeSequence(2, 4000, kRate));
    r.Record(500);
    const auto file = r.File();
    ASSERT_TRUE(file);
    std::thread device([&] { EXPECT_TRUE(r.Push(0, 1000)); });
    // Joining first makes the checks below independent of thread timing: the push is complete, yet
    // nothing has been pumped.
    device.join();

    EXPECT_EQ(file->GetSampleCount(), 1000);
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_EQ(Read(*r.sequence, 0)[600], hbetest::Tag(0, 600));
    Pump();
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_TRUE(r.onMainThread);
    // The pass began at 500, so position 600 holds input frame 100.
    EXPECT_EQ(Read(*r.sequence, 0)[600], Input(0, 100));
}

TEST(Recording, OnlyTheEnabledChannelsTakeTheInput)
{
    Recorder r(hbetest::MakeSequence(2, 3000, kRate));
    // Flags go by channel index, so channel 0 keeps its old samples and channel 1 takes input
    // channel 1.
    r.stream->SetEnabledChannelsForRecording({false, true});
    r.Record(0);
    ASSERT_TRUE(r.Push(0, 1000));
    Pump();
    EXPECT_EQ(Read(*r.sequence, 0)[10], hbetest::Tag(0, 10));
    EXPECT_EQ(Read(*r.sequence, 1)[10], Input(1, 10));
}

TEST(Recording, BuffersOfOneRegionOfTheFileBecomeOnePiece)
{
    Recorder r(hbetest::MakeSequence(2, 48000, kRate));
    r.Record(1000);
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(r.Push(i * 1000, 1000));
    Pump();
    AudioSelection held;
    // The 50 buffers adjoin both in the file and in the sequence, so they must merge into one
    // block per channel, even across the old end at 48000.
    ASSERT_TRUE(r.sequence->CopyAllBlocksInTimeRange(held, 1000, 51000));
    EXPECT_EQ(held.at(0).GetBlocks().size(), 1u);
    EXPECT_EQ(held.at(1).GetBlocks().size(), 1u);
    const std::vector<float> now = Read(*r.sequence, 1);
    for (int64_t i = 0; i < 50000; ++i)
        ASSERT_EQ(now[size_t(1000 + i)], Input(1, i)) << i;
}

TEST(Recording, AnEditBetweenBuffersIsNotWrittenOver)
{
    Recorder r(hbetest::MakeSequence(1, 10000, kRate), 1);
    r.Record(0);
    ASSERT_TRUE(r.Push(0, 1000));
    Pump();
    // The first block is taken back (as its undo would) while the recording goes on.
    r.sequence->AddAudio(r.blocks[0].before, true);
    // This buffer must write only 1000 to 1999. Writing again from the start of the pass would
    // bring back the block just undone.
    ASSERT_TRUE(r.Push(1000, 1000));
    Pump();
    const std::vector<float> now = Read(*r.sequence, 0);
    EXPECT_EQ(now[500], hbetest::Tag(0, 500)) << "the undone block stays undone";
    EXPECT_EQ(now[1500], Input(0, 1500));
}

TEST(Recording, NothingIsRecordedWithoutAPassOrAnInputOfTheSequencesRate)
{
    {
        // The input runs at 44100 against the sequence's 48000, so the pass must not start
        // recording.
        Recorder r(hbetest::MakeSequence(2, 1000, kRate), 2, 44100);
        r.Record(0);
        EXPECT_FALSE(r.input->IsRecording());
        EXPECT_FALSE(r.Push(0, 100));
    }
    {
        Recorder r(hbetest::MakeSequence(2, 1000, kRate));
        EXPECT_FALSE(r.Push(0, 100)); // not recording yet
        r.player->SetState(zvplayer::Player::kState_Playing, false);
        EXPECT_FALSE(r.Push(0, 100)); // playing only
        EXPECT_FALSE(r.input->GetAudioFileInterface());
        Pump();
        EXPECT_TRUE(r.blocks.empty());
        EXPECT_EQ(r.sequence->GetDuration(), 1000);
    }
}

TEST(Recording, BuffersPushedBeforeTheStopStillArrive)
{
    Recorder r(hbetest::MakeSequence(2, 1000, kRate));
    r.Record(1000);
    ASSERT_TRUE(r.Push(0, 500));
    // The stop comes before any Pump, so the 500 frames are still waiting; they must extend the
    // sequence from 1000 to 1500 although the input has let go of its file.
    r.player->StopSynchronous(true, true);
    EXPECT_FALSE(r.input->GetAudioFileInterface());
    EXPECT_FALSE(r.Push(500, 500));
    Pump();
    ASSERT_EQ(r.blocks.size(), 1u);
    EXPECT_EQ(r.sequence->GetDuration(), 1500);
}

TEST(Recording, EachPassWritesAFileOfItsOwnFromItsStart)
{
    Recorder r(hbetest::MakeSequence(2, 10000, kRate));
    r.Record(2000);
    // Holding the first file keeps its address from being reused, so the comparison with the
    // second is meaningful.
    const auto first = r.File();
    ASSERT_TRUE(r.Push(0, 300));
    r.player->StopSynchronous(true, true);
    r.Record(6000);
    EXPECT_EQ(r.player->GetRecordingStartPosition(), 6000);
    const auto second = r.File();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    ASSERT_TRUE(r.Push(0, 300));
    // A count of 300, not 600, shows that the second file starts empty.
    EXPECT_EQ(second->GetSampleCount(), 300);
    Pump();
    ASSERT_EQ(r.blocks.size(), 2u);
    EXPECT_EQ(r.blocks[1].start, 6000);
    // Both passes pushed frames numbered from 0, so 6000 and 2000 each hold input frame 0.
    EXPECT_EQ(Read(*r.sequence, 0)[6000], Input(0, 0));
    EXPECT_EQ(Read(*r.sequence, 0)[2000], Input(0, 0));
}

} // namespace
