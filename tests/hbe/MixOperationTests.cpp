// The mixing operations as their callers see them: a mixdown's blocks, a bounce's WAV file and
// who owns it, a track's pre-render played in place of its clips, the playback renderer, and a
// clip's pan in each.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <sndfile.h>
#include <sys/resource.h>

#include "FileSizeLimit.h"
#include "MediaTestFiles.h"
#include "MixTestSupport.h"
#include "TempFolders.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "hbe/MultitrackSequenceRenderer.h"
#include "hbe/TrackMixdownOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakFile.h"
#include "zvaudiofilterhost/AudioFilter.h"

using namespace mixtest;
namespace fs = std::filesystem;

namespace {

class MixOperations : public asynctest::AsyncFixture {
protected:
    hvtest::TempDir dir;

    std::string PathOf(const std::string& name) const { return (dir / name).string(); }
    // The operations take a File made from UTF-16, while libsndfile and the file checks take the
    // UTF-8 path of PathOf; both name the same file.
    zvcore::filesupport::File FileOf(const std::string& name) const
    {
        return zvcore::filesupport::File(zvcore::UTF8to16(PathOf(name)));
    }
};

/// A stereo session with two tracks over 100000 frames, the first through a +6 dB rack.
SessionPtr TwoTracks(TrackPtr* first = nullptr)
{
    // Voice covers frames 20000 to 80000 only, so the mix has stretches with one track and with
    // two. At +6 dB the Drums are about twice as loud, so a mix that missed the rack would be
    // plainly different. A test that goes on to work with the Drums track gets it through first.
    auto session = Session();
    auto a = AddTrack(session, 2, u"Drums");
    auto effect = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify");
    effect->SetParameter("GainDb", 6.0);
    a->GetAudioHvCompRack()->SetSlotInfo(0, {hbe::AudioHvComp::Create(effect)});
    AddClip(session, a, Source(2, 100000, Signal), 0, 100000);
    AddClip(session, AddTrack(session, 1, u"Voice"), Source(1, 60000, Signal), 20000, 60000);
    if (first)
        *first = a;
    return session;
}

boost::intrusive_ptr<hbe::BounceToTrackOperation> Bounce(const SessionPtr& session, int64_t start, int64_t end,
                                                         pliox::AudioSampleType type,
                                                         const zvcore::filesupport::File& file, bool masterMix = true)
{
    // end is exclusive: 10000 to 90000 writes 80000 frames. The session's own format is passed on,
    // so the caller picks the sample type but not the rate or the channels.
    return new hbe::BounceToTrackOperation(u"Bounce To Track...", u"Bounce To Track", session, start, end, type, file,
                                           masterMix, session->GetAudioFormat());
}

TEST_F(MixOperations, AMixdownGivesExactlyItsRangeInTheFormatAsked)
{
    auto session = TwoTracks();
    const Planes whole = Mix(session, 0, 100000);
    ASSERT_EQ(whole.size(), 2u);
    // A range inside: the same samples.
    const Planes part = Mix(session, 30000, 25000);
    ASSERT_EQ(part.size(), 2u);
    // Compared without a tolerance: frame i of the part must equal frame 30000 + i of the whole,
    // wherever the mix was started.
    for (int c = 0; c < 2; ++c)
        for (int64_t i = 0; i < 25000; ++i)
            ASSERT_EQ(part[size_t(c)][size_t(i)], whole[size_t(c)][size_t(30000 + i)]);
    // Empty: completes with nothing in it.
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> empty(
        new hbe::MultitrackMixdownOperation(u"", u"", session, 500, 0, false));
    ASSERT_TRUE(rendertest::RunQueued(empty));
    EXPECT_EQ(empty->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    hbe::AudioSelection audio;
    empty->GetAudioData(audio);
    EXPECT_EQ(hbe::GetSelectionLength(audio), 0);

    // A mono format: the stereo mix folds to its mean.
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> mono(
        new hbe::MultitrackMixdownOperation(u"", u"", session, 0, 100000, true, Format(1)));
    ASSERT_TRUE(rendertest::RunQueued(mono));
    ASSERT_EQ(mono->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    audio.clear();
    mono->GetAudioData(audio);
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio.at(0).GetLength(), 100000);

    // Another rate is refused with a reason.
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> other(new hbe::MultitrackMixdownOperation(
        u"", u"", session, 0, 100, true, hbe::AudioFormat::CreateDefaultAudioFormat(2, 44100)));
    // RunQueued is true for an operation that fails as well, so the status is checked on its own.
    ASSERT_TRUE(rendertest::RunQueued(other));
    EXPECT_EQ(other->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    EXPECT_NE(zvcore::UTF16to8(other->GetOperationError().GetErrorText()).find("44100"), std::string::npos);
}

// A mixdown written to its file in its own pass: the chunks given go into the header before the
// samples, in their order, and the file gets its peak file, made from the samples as written.
TEST_F(MixOperations, AMixdownToAFileCarriesTheChunksGivenAndGetsItsPeakFile)
{
    auto session = TwoTracks();
    const Planes mixed = Mix(session, 0, 100000);
    const std::string path = PathOf("Mix.wav"), peaks = PathOf("Mix.hvpk");
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> op(
        new hbe::MultitrackMixdownOperation(u"", u"", session, 0, 100000, true));
    // Both bodies have an even length (602 and 16 bytes), so no pad byte follows either, and
    // neither contains one of the ids searched for below.
    op->SetDestinationFile(path, {{"bext", std::string(602, 'b')}, {"_PMX", "<x:xmpmeta odd/>"}});
    op->SetPeakFile(peaks);
    ASSERT_TRUE(rendertest::RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    const mediatest::SoundFile read = mediatest::ReadSoundFile(path);
    EXPECT_EQ(MaxDifference(read.Planes(), mixed), 0.0);

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t bext = bytes.find("bext"), pmx = bytes.find("_PMX"), data = bytes.find("data");
    ASSERT_NE(bext, std::string::npos);
    ASSERT_NE(pmx, std::string::npos);
    EXPECT_LT(bext, pmx);
    EXPECT_LT(pmx, data);
    // A RIFF chunk opens with a 4-byte id and a 4-byte length, so its body starts 8 bytes after
    // the start of the id.
    EXPECT_EQ(bytes.compare(pmx + 8, 16, "<x:xmpmeta odd/>"), 0);

    hbe::pk::PeakFile file;
    std::string why;
    ASSERT_TRUE(hbe::pk::PeakFile::Load(peaks, file, &why)) << why;
    EXPECT_EQ(file.sourcePath, path);
    // The size is that of the whole WAV, chunks included, so it has to be taken once the file is
    // complete.
    EXPECT_EQ(file.identity.size, int64_t(bytes.size()));
    ASSERT_EQ(file.frames, 100000);
    ASSERT_EQ(file.channels, 2);
    // values holds a low and a high for each channel, block after block: block 3 of channel 1 is
    // at (3 * 2 + 1) * 2 = 14 and 15. The last block may be short, hence the min; were blockSize
    // 256, block 390 would start at 99840 and hold 160 frames.
    for (int64_t b = 0; b < file.GetBlockCount(); ++b)
        for (int c = 0; c < 2; ++c) {
            const auto from = mixed[size_t(c)].begin() + b * file.blockSize;
            const auto to = mixed[size_t(c)].begin() + std::min<int64_t>((b + 1) * file.blockSize, 100000);
            const auto [low, high] = std::minmax_element(from, to);
            ASSERT_EQ(file.values[size_t((b * 2 + c) * 2)], *low) << b;
            ASSERT_EQ(file.values[size_t((b * 2 + c) * 2 + 1)], *high) << b;
        }

    // A chunk the header writes itself is refused, and nothing is left.
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> refused(
        new hbe::MultitrackMixdownOperation(u"", u"", session, 0, 1000, true));
    refused->SetDestinationFile(PathOf("No.wav"), {{"data", "x"}});
    ASSERT_TRUE(rendertest::RunQueued(refused));
    EXPECT_EQ(refused->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    EXPECT_FALSE(fs::exists(PathOf("No.wav")));
}

TEST_F(MixOperations, ABounceWritesA24BitWaveFileOfItsRange)
{
    auto session = TwoTracks();
    // Mix takes a start and a length, Bounce a start and an end: both mean frames 10000 to 90000.
    const Planes mixed = Mix(session, 10000, 80000);
    auto op = Bounce(session, 10000, 90000, pliox::kAudioSampleType_24Bit, FileOf("Bounce.wav"));
    ASSERT_TRUE(rendertest::RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    EXPECT_EQ(op->GetClipStartTime(), 10000);
    EXPECT_EQ(op->GetClipEndTime(), 90000);
    ASSERT_TRUE(op->GetRenderedFile());
    EXPECT_EQ(zvcore::UTF16to8(op->GetRenderedFile()->GetVirtualFilename()), PathOf("Bounce.wav"));
    EXPECT_EQ(op->GetRenderedFile()->GetSampleCount(), 80000);

    // Read while op is alive, since a bounce deletes its file when it goes unless ReleaseFile was
    // called.
    const mediatest::SoundFile read = mediatest::ReadSoundFile(PathOf("Bounce.wav"));
    const Planes written = read.Planes();
    EXPECT_EQ(read.format, SF_FORMAT_WAV | SF_FORMAT_PCM_24);
    EXPECT_EQ(read.rate, kRate);
    // Within the rounding of 24 bits.
    EXPECT_LE(MaxDifference(written, mixed), 1.0 / double(1 << 23));
}

TEST_F(MixOperations, ABounceDeletesItsFileUnlessItWasTaken)
{
    auto session = TwoTracks();
    for (bool taken : {false, true}) {
        SCOPED_TRACE(taken);
        const std::string name = taken ? "taken.wav" : "left.wav";
        {
            // op lives only in this block. Its end drops the test's reference, and the file's fate
            // is settled once no one holds the operation, so the checks must come after the block.
            auto op = Bounce(session, 0, 5000, pliox::kAudioSampleType_16Bit, FileOf(name));
            ASSERT_TRUE(rendertest::RunQueued(op));
            ASSERT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
            ASSERT_TRUE(fs::exists(PathOf(name)));
            if (taken)
                op->ReleaseFile();
        }
        // The worker lets go of the operation as it finishes.
        if (taken)
            EXPECT_TRUE(fs::exists(PathOf(name)));
        else
            EXPECT_TRUE(asynctest::PumpUntil([&] { return !fs::exists(PathOf(name)); }));
    }
}

TEST_F(MixOperations, ACancelledBounceLeavesNoFileButNamesIt)
{
    // A source whose reads wait at a gate two blocks in, so the bounce is cancelled mid-file.
    const int64_t unit = hbe::AudioSourceBlock::kDefaultBlockLength;
    // The source is three blocks long and unit + 5 lies inside the second, so at the gate the
    // bounce has work behind it and work ahead.
    boost::intrusive_ptr<rendertest::GatedReader> reader(new rendertest::GatedReader(3 * unit, unit + 5));
    auto source = hbe::AudioSourceSequence::Create(
        u"gated", hbe::CreateVirtualAudioFileFromMediaReader(u"/gated.wav", reader), u"gated");
    ASSERT_TRUE(source);
    auto session = Session(1);
    AddClip(session, AddTrack(session, 1), source, 0, 3 * unit);
    auto op = Bounce(session, 0, 3 * unit, pliox::kAudioSampleType_32BitFloat, FileOf("cancelled.wav"));
    bool finished = false;
    // Queued by hand and not through RunQueued, because the test must act while the operation is
    // still under way.
    op->ConnectToProcessingFinishedSignal([&](hbe::AsyncOperationPtr) { finished = true; }, 50);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(op, hbe::AsyncQueueManager::kQueue_Normal));
    // Once the reader waits, the bounce is known to be in the middle, and the file can be checked
    // for before the cancel.
    ASSERT_TRUE(asynctest::PumpUntil([&] { return reader->waiting.load(); }));
    EXPECT_TRUE(fs::exists(PathOf("cancelled.wav")));
    // Cancel comes before the gate opens. The other way round, the worker could get through the
    // last blocks first and end as completed.
    op->Cancel();
    reader->gate.Open();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return finished; }));
    EXPECT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_FALSE(fs::exists(PathOf("cancelled.wav")));
    // After a cancel the handle is still there to give the name, though nothing is on disk under
    // it.
    ASSERT_TRUE(op->GetRenderedFile());
    EXPECT_EQ(zvcore::UTF16to8(op->GetRenderedFile()->GetVirtualFilename()), PathOf("cancelled.wav"));
}

using hbetest::FileSizeLimit;

TEST_F(MixOperations, ABounceOnAFullDiskFailsNamingTheFolderAndLeavesNothing)
{
    auto session = TwoTracks();
    auto op = Bounce(session, 0, 100000, pliox::kAudioSampleType_32BitFloat, FileOf("full.wav"));
    {
        // 100000 stereo float frames need 800000 bytes, far more than these 65536, so the write
        // fails partway. The limit ends with the block, before the checks.
        FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(rendertest::RunQueued(op));
    }
    EXPECT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    const std::string why = zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    EXPECT_NE(why.find("\"" + dir.Path().string() + "\" is full"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(PathOf("full.wav")));
}

TEST_F(MixOperations, ABounceNeverWritesOverAFileThatIsThere)
{
    auto session = TwoTracks();
    hvtest::WriteFile(dir / "taken.wav", "someone's audio");
    auto op = Bounce(session, 0, 1000, pliox::kAudioSampleType_16Bit, FileOf("taken.wav"));
    ASSERT_TRUE(rendertest::RunQueued(op));
    EXPECT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    // The content is compared, not just the file's presence, so a file opened and cut to nothing
    // would be caught too.
    EXPECT_EQ(hvtest::ReadFile(dir / "taken.wav"), "someone's audio");
}

TEST_F(MixOperations, BoundsOfATrackPreRender)
{
    auto session = Session();
    auto empty = AddTrack(session);
    auto track = AddTrack(session);
    // The clips are added last one first and leave a gap from 5000 to 7000, so the bounds must
    // come from the earliest start and the latest end, not from the order of adding.
    AddClip(session, track, Source(2, 5000, Signal), 7000, 5000);
    AddClip(session, track, Source(2, 5000, Signal), 2000, 3000);
    int64_t start = -1, end = -1, offset = -1;
    EXPECT_EQ(hbe::TrackMixdownOperation::GetBoundsInfo(empty, kRate, start, end, offset, true), 0);
    EXPECT_EQ(hbe::TrackMixdownOperation::GetBoundsInfo(track, kRate, start, end, offset, true), 12000);
    EXPECT_EQ(std::make_tuple(start, end, offset), std::make_tuple(int64_t(0), int64_t(12000), int64_t(0)));
    // With the last argument false the silence before the first clip is left out: 12000 - 2000 =
    // 10000 frames, and offset tells how far into the session they start.
    EXPECT_EQ(hbe::TrackMixdownOperation::GetBoundsInfo(track, kRate, start, end, offset, false), 10000);
    EXPECT_EQ(std::make_tuple(start, end, offset), std::make_tuple(int64_t(2000), int64_t(12000), int64_t(2000)));
    EXPECT_EQ(hbe::TrackMixdownOperation::GetBoundsInfo(track, 0, start, end, offset, true), 0);
}

TEST_F(MixOperations, APreRenderOutlivesItsOperationAndPlaysInPlaceOfTheTrack)
{
    TrackPtr drums;
    auto session = TwoTracks(&drums);
    const Planes live = Mix(session, 0, 100000);
    boost::intrusive_ptr<hbe::afs::VirtualAudioFile> file;
    {
        boost::intrusive_ptr<hbe::TrackMixdownOperation> op(
            new hbe::TrackMixdownOperation(u"Pre-render Track...", u"", drums, FileOf("Drums.wav"), true, true));
        // Bytes of samples: frames, two channels, 4 bytes per float, 800000 in all with no header
        // counted.
        EXPECT_EQ(op->GetExpectedResultSize(), 100000 * 2 * 4);
        ASSERT_TRUE(rendertest::RunQueued(op));
        ASSERT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed)
            << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
        EXPECT_EQ(op->GetAudioClipTrack(), drums);
        // Kept beyond op's life: unlike a bounce, a completed pre-render does not delete its file
        // when it goes.
        file = op->GetRenderedFile();
        ASSERT_TRUE(file);
        EXPECT_FALSE(op->DeleteFileW()); // a completed file is its installer's
    }
    ASSERT_TRUE(fs::exists(PathOf("Drums.wav")));
    const mediatest::SoundFile rendered = mediatest::ReadSoundFile(PathOf("Drums.wav"));
    EXPECT_EQ(rendered.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(rendered.frames, 100000);

    ASSERT_TRUE(session->SetPreRenderedFile(drums, file));
    // The file plays, not the clips and the rack: a rack changed since is not heard.
    drums->GetAudioHvCompRack()->ClearRack();
    EXPECT_TRUE(Mix(session, 0, 100000) == live);

    // Released with auto-delete asked, the file goes with its last holder (the mixes' workers let
    // go of theirs as they finish).
    file->SetAutoDeleteFileOnDisk(true);
    // The auto-delete had to be asked for while a handle was still held. The session keeps its own
    // reference, so the file can go only after both this reset and the nullptr below.
    file.reset();
    session->SetPreRenderedFile(drums, nullptr);
    EXPECT_TRUE(asynctest::PumpUntil([&] { return !fs::exists(PathOf("Drums.wav")); }));
}

TEST_F(MixOperations, ACancelledPreRenderLeavesNoFile)
{
    const int64_t unit = hbe::AudioSourceBlock::kDefaultBlockLength;
    boost::intrusive_ptr<rendertest::GatedReader> reader(new rendertest::GatedReader(3 * unit, unit + 5));
    auto source = hbe::AudioSourceSequence::Create(
        u"gated", hbe::CreateVirtualAudioFileFromMediaReader(u"/gated.wav", reader), u"gated");
    auto session = Session(1);
    auto track = AddTrack(session, 1);
    AddClip(session, track, source, 0, 3 * unit);
    boost::intrusive_ptr<hbe::TrackMixdownOperation> op(
        new hbe::TrackMixdownOperation(u"", u"", track, FileOf("T.wav"), true, true));
    bool finished = false;
    op->ConnectToProcessingFinishedSignal([&](hbe::AsyncOperationPtr) { finished = true; }, 50);
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(op, hbe::AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(asynctest::PumpUntil([&] { return reader->waiting.load(); }));
    op->Cancel();
    reader->gate.Open();
    ASSERT_TRUE(asynctest::PumpUntil([&] { return finished; }));
    EXPECT_NE(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    // On an operation that did not complete DeleteFileW returns true, where a completed one
    // refuses. Unlike a cancelled bounce, no rendered file is left to ask for a name.
    EXPECT_TRUE(op->DeleteFileW());
    EXPECT_FALSE(fs::exists(PathOf("T.wav")));
    EXPECT_FALSE(op->GetRenderedFile());
}

TEST_F(MixOperations, ThePlaybackRendererPlaysTheMixOfItsLastSnapshot)
{
    auto session = TwoTracks();
    const Planes mixed = Mix(session, 0, 100000);
    boost::intrusive_ptr<hbe::MultitrackSequencePlaybackStream> stream(
        new hbe::MultitrackSequencePlaybackStream(session));
    const auto renderer = stream->GetMultitrackSequenceRenderer();
    ASSERT_TRUE(renderer);
    EXPECT_FALSE(renderer->HasSnapshot());

    auto render = [&](int64_t position, int64_t count) {
        // Filled with 1, so silence has to be written by Render and can't be left over from the
        // vector.
        Planes out(2, std::vector<float>(size_t(count), 1.0f));
        float* planes[2] = {out[0].data(), out[1].data()};
        renderer->Render(position, count, 2, planes);
        return out;
    };
    EXPECT_TRUE(render(0, 100) == Zeros(2, 100)); // no snapshot: silence

    ASSERT_TRUE(renderer->Refresh());
    EXPECT_TRUE(renderer->HasSnapshot());
    EXPECT_EQ(renderer->GetChannelCount(), 2);
    // Blocks in order, then a jump back: each as the offline mix has it.
    for (int64_t at : {int64_t(0), int64_t(5000), int64_t(25000), int64_t(1234)}) {
        // 5000 goes back into the first block, 25000 follows straight on from 5000 + 20000, and
        // 1234 jumps back again. Each sample must equal the offline mix exactly, whatever was
        // rendered before.
        const Planes block = render(at, 20000);
        for (int c = 0; c < 2; ++c)
            for (int64_t i = 0; i < 20000; ++i)
                ASSERT_EQ(block[size_t(c)][size_t(i)], mixed[size_t(c)][size_t(at + i)]) << at << " " << i;
    }
    renderer->Reset(false);
    EXPECT_FALSE(renderer->HasSnapshot());
    // Reset dropped the snapshot, so the renderer falls back to silence, not to the last mix.
    EXPECT_TRUE(render(30000, 100) == Zeros(2, 100));
}

TEST_F(MixOperations, AClipsPanIsHeardInTheMixdownThePreRenderAndPlayback)
{
    auto session = Session();
    auto track = AddTrack(session, 2, u"Voice");
    AddClip(session, track, Source(1, 30000, Signal), 0, 30000)
        ->GetVolumeComp()
        ->SetParam(hbe::AudioGainComp::kPan, 100.0f);
    const Planes mixed = Mix(session, 0, 30000);
    ASSERT_EQ(mixed.size(), 2u);
    Planes right = Zeros(2, 30000);
    // The mono source has channel 0 alone, so that is what the right side carries, at the source's
    // own level: a full pan adds no gain.
    for (int64_t i = 0; i < 30000; ++i)
        right[1][size_t(i)] = Signal(0, i);
    EXPECT_LE(MaxDifference(mixed, right), 1e-6) << "hard right: nothing on the left";

    boost::intrusive_ptr<hbe::TrackMixdownOperation> op(
        new hbe::TrackMixdownOperation(u"", u"", track, FileOf("Voice.wav"), true, true));
    ASSERT_TRUE(rendertest::RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_LE(MaxDifference(mediatest::ReadSoundFile(PathOf("Voice.wav")).Planes(), right), 1e-6) << "pre-render";

    boost::intrusive_ptr<hbe::MultitrackSequencePlaybackStream> stream(
        new hbe::MultitrackSequencePlaybackStream(session));
    const auto renderer = stream->GetMultitrackSequenceRenderer();
    ASSERT_TRUE(renderer && renderer->Refresh());
    Planes played = Zeros(2, 30000);
    float* planes[2] = {played[0].data(), played[1].data()};
    renderer->Render(0, 30000, 2, planes);
    EXPECT_TRUE(played == mixed) << "playback";
}

TEST_F(MixOperations, SnapshotsChangeHandsWhileAnotherThreadRenders)
{
    auto session = TwoTracks();
    boost::intrusive_ptr<hbe::MultitrackSequenceRenderer> renderer(new hbe::MultitrackSequenceRenderer(session));
    // Shared between the threads, hence atomic: stop goes to the audio thread and blocks comes
    // back.
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::vector<float> left(512), right(512);
        float* planes[2] = {left.data(), right.data()};
        int64_t position = 0;
        while (!stop.load()) {
            renderer->Render(position, 512, 2, planes);
            // Wraps inside the session's 100000 frames: after 99840 comes 100352 % 100000 = 352,
            // so the thread also renders across the end and jumps back.
            position = (position + 512) % 100000;
            blocks.fetch_add(1);
        }
    });
    for (int k = 0; k < 20; ++k) {
        // Rounds 4, 9, 14 and 19 drop the snapshot and the others take a new one, so the renderer
        // changes between sound and silence while Render runs.
        if (k % 5 == 4)
            renderer->Reset(false);
        else
            ASSERT_TRUE(renderer->Refresh());
        const int seen = blocks.load();
        // At least three more blocks must finish. One may have been under way during the change,
        // so two or more began after it and met the new state.
        ASSERT_TRUE(asynctest::PumpUntil([&] { return blocks.load() > seen + 2; }));
    }
    // The thread looks at stop between blocks, so it ends within about one Render; the join comes
    // before the renderer and the counters go out of scope, as the thread uses them by reference.
    stop = true;
    audio.join();
}

} // namespace
