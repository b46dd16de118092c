// Unique clips: what a session's clip plays (its loop unrolled, its channels chosen, its crop)
// becomes a new waveform document of a new file in the bounced-files folder, the clip is swapped
// for a copy playing it (or, in a copying drag, the copies play such documents), and the write of
// the file is queued on the new document's asset.

#include <cmath>

#include "AsyncTestOperations.h"
#include "OpenTestSupport.h"
#include "DocumentUtils/UniqueClipHelper.h"
#include "Asset/AssetSpecifier.h"
#include "Export/ExportController.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace {

using namespace opentest;
using Planes = std::vector<std::vector<float>>;
using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

// Positions and lengths in these tests are counted in frames at 48000 Hz, so kSecond / 2 is 24000
// frames.
constexpr int64_t kSecond = 48000;

/// A float WAV, each channel a sine of its own frequency.
std::string WriteSines(const std::string& path, int channels, int64_t frames)
{
    // An EXPECT is used because the ASSERT macros return without a value and so do not compile in
    // a function that returns a string.
    EXPECT_TRUE(mediatest::WriteSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, 48000, frames,
                                          [](int64_t i, int c) {
                                              // Channel c sounds at 110 * (c + 1) Hz: channel 0 at
                                              // 110, channel 1 at 220, channel 3 at 440. Channels
                                              // that were swapped or wrongly chosen therefore
                                              // differ in their samples.
                                              return float(0.5 * std::sin(2.0 * M_PI * 110.0 * (c + 1) * double(i) / 48000.0));
                                          }))
        << path;
    return path;
}

// Reads the whole sequence, from frame 0 to its duration, into one vector per channel, indexed as
// planes[channel][frame].
Planes Read(hbe::AudioSourceSequence& sequence)
{
    // The planes get their full size here, before their addresses are taken. Resizing one later
    // would leave a stale pointer in the array handed to GetAudioData.
    Planes planes(size_t(sequence.GetChannelCount()), std::vector<float>(size_t(sequence.GetDuration())));
    std::vector<float*> pointers;
    for (auto& plane : planes)
        pointers.push_back(plane.data());
    sequence.GetAudioData(0, sequence.GetDuration(), sequence.GetChannelCount(), pointers.data(), false);
    return planes;
}

// Each test gets a stereo session of 48000 Hz with one audio track and a helper bound to that
// session. Unless a test resets the operation maker, writes are recorded in `exported` and no
// audio reaches the new files.
class UniqueClipHelperTest : public OpenTest {
protected:
    void SetUp() override
    {
        OpenTest::SetUp();
        // The writer of the new files: a job that only records what it was to write.
        app::ExportController::SetOperationMaker(
            [this](const app::ExportController::Settings& settings, const zvcore::filesupport::File& target,
                   zvcore::UTF16String&) -> app::ExportController::OperationPtr {
                // The document and target path are kept in the order the writes are asked for, so
                // exported[0] belongs to the first clip converted.
                exported.emplace_back(settings.document, zvcore::UTF16to8(target.FullPath()));
                return new asynctest::TestOperation("export");
            });
        session = app::MultitrackDocument::CreateNew(Spec(PathOf("Mix.hvsx")), 48000,
                                                     zvmediatypes::CreateStereoChannelLayout(), false);
        // Thirty seconds hold the clips of the longest test, whose last one starts at 29 s and
        // runs for one second.
        session->GetMultitrackSequence()->SetDuration(30 * kSecond);
        track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Track");
        session->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
        helper = new app::UniqueClipHelper(session);
    }
    void TearDown() override
    {
        // Queued jobs have to end before the session is closed and the operation maker is reset,
        // since they may still be working on the documents of the test.
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        session->SetDocumentReadyForClose();
        // The maker captures this fixture, so it must not stay installed after the fixture is
        // gone.
        app::ExportController::SetOperationMaker({});
        OpenTest::TearDown();
    }

    /// The waveform document of a new WAV of sines.
    boost::intrusive_ptr<app::WaveDocument> Source(const std::string& name, int channels, int64_t frames)
    {
        // The final true adds the opened document to the manager.
        return app::DocumentUtils::OpenWaveDocument(Spec(WriteSines(PathOf(name), channels, frames)), true);
    }
    static boost::intrusive_ptr<hbe::AudioSourceSequence> SequenceOf(const boost::intrusive_ptr<app::WaveDocument>& d)
    {
        return d->GetWaveAsset()->GetAudioSourceSequence(false);
    }
    // Puts a clip on the track, with start, length and inPoint in frames. The length may exceed
    // what the source holds, for a loop or for the cut-off case. An empty channel list plays all
    // channels of the source; otherwise the listed source channels are played in that order.
    ClipPtr Clip(const boost::intrusive_ptr<app::WaveDocument>& source, int64_t start, int64_t length, int64_t inPoint,
                 bool looped = false, const std::vector<int64_t>& channels = {})
    {
        const auto sequence = SequenceOf(source);
        // The clip's format follows the channels it plays, not those of the source: {1, 3} on a
        // four-channel source makes a two-channel clip.
        const hbe::AudioFormat format =
            hbe::AudioFormat::CreateDefaultAudioFormat(channels.empty() ? sequence->GetChannelCount() : int(channels.size()),
                                                       48000);
        const ClipPtr clip = channels.empty()
                                 ? hbe::AudioSourceSequenceClip::CreateClip(start, start + length, inPoint, format, sequence)
                                 : hbe::AudioSourceSequenceClip::CreateClip(start, start + length, inPoint, format,
                                                                            sequence, channels);
        // Looping is not an argument of CreateClip, so it is set here, before the clip goes into
        // the session.
        clip->SetLooped(looped);
        EXPECT_TRUE(session->GetMultitrackSequence()->AddAudioSourceSequenceClip(clip, track, true, false));
        return clip;
    }
    /// The clip now in the converted clip's place.
    ClipPtr Replacement(int64_t start) const
    {
        // A conversion keeps the start time but puts in another clip object, so the start is the
        // key to find it by. The first clip with that start is returned, or null when there is
        // none, which is why tests give their clips distinct starts.
        for (auto it = track->ClipBegin(); it != track->ClipEnd(); ++it)
            if ((*it)->GetStartTime() == start)
                return boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(*it);
        return nullptr;
    }

    boost::intrusive_ptr<app::MultitrackDocument> session;
    boost::intrusive_ptr<hbe::AudioClipTrack> track;
    boost::intrusive_ptr<app::UniqueClipHelper> helper;
    // The document and the UTF-8 target path of each write asked for through the recording maker.
    // It stays empty in tests that go back to the controller's own writer.
    std::vector<std::pair<boost::intrusive_ptr<app::Document>, std::string>> exported;
};

// Two clips share one source and are converted by separate calls, so the second call must find the
// first call's file name taken.
TEST_F(UniqueClipHelperTest, TheCopyIsANewNumberedFileOfTheSourceNameWrittenByTheNewDocument)
{
    const auto drums = Source("Drums.wav", 2, 2 * kSecond);
    const ClipPtr first = Clip(drums, 0, kSecond, 0);
    const ClipPtr second = Clip(drums, 5 * kSecond, kSecond, 0);
    ASSERT_TRUE(helper->ConvertToUnique({first}));
    ASSERT_TRUE(helper->ConvertToUnique({second}));

    const std::string folder = PathOf("Bounced Files");
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(exported[0].second, folder + "/Drums_1.wav");
    EXPECT_EQ(exported[1].second, folder + "/Drums_2.wav") << "Drums_1.wav exists by then";
    // The recording job writes no audio, so the file on disk shows that the name is claimed during
    // the conversion, before the queued write.
    EXPECT_TRUE(std::filesystem::exists(folder + "/Drums_1.wav")) << "made empty until the write";

    const ClipPtr unique = Replacement(0);
    ASSERT_TRUE(unique);
    EXPECT_NE(unique, first);
    EXPECT_EQ(unique->GetName(), u"Drums_1");
    EXPECT_EQ(unique->GetContentInPoint(), 0);
    const auto made = boost::dynamic_pointer_cast<app::WaveDocument>(exported[0].first);
    ASSERT_TRUE(made);
    // The clip, the recorded write, the manager and the session's lookup must all lead to the same
    // new document.
    EXPECT_EQ(unique->GetTrueAudioSourceSequence(), SequenceOf(made));
    EXPECT_TRUE(manager.HasDocument(made));
    EXPECT_EQ(session->GetDocumentForClip(unique), made);

    // One undo puts the shared clip back.
    ASSERT_TRUE(session->GetUndoer()->Undo());
    // Two conversions were made and only the later one is undone, so the clip at 5 s is the
    // original object again.
    EXPECT_EQ(Replacement(5 * kSecond), second);
}

// Each case converts one clip and compares the new document's audio, frame by frame, with what the
// clip should have played. The audio is read from the document's sequence, as the recording job
// writes no file.
TEST_F(UniqueClipHelperTest, TheNewAudioIsWhatTheClipPlayed)
{
    const auto ten = Source("Ten.wav", 2, 10 * kSecond);
    const auto loop = Source("Loop.wav", 2, 2 * kSecond);
    const auto four = Source("Four.wav", 4, 2 * kSecond);
    // The sources are read before any conversion, and the expected samples are computed from these
    // copies.
    const Planes tenAudio = Read(*SequenceOf(ten));
    const Planes loopAudio = Read(*SequenceOf(loop));
    const Planes fourAudio = Read(*SequenceOf(four));

    struct Case {
        const char* what;
        // A function and not a clip, so that each clip is put on the track only when its case
        // runs. The cases use separate stretches of the track, from 0 s to 30 s, and so never
        // overlap.
        std::function<ClipPtr()> clip;
        int64_t length;
        /// The sample of channel c at frame i of the new audio.
        std::function<float(size_t c, int64_t i)> expected;
        size_t channels;
    };
    // For the plain loop of 96000 frames, new frame 100000 is source frame 4000. With an in-point
    // of 24000, new frame 80000 is (80000 + 24000) % 96000 = 8000. The clip of 12 s starts 1 s
    // into a source of 10 s, so 9 s remain. With {1, 3}, new channel 0 is source channel 1 and new
    // channel 1 is source channel 3.
    const std::vector<Case> cases = {
        {"looped 2 s playing 5 s", [&] { return Clip(loop, 0, 5 * kSecond, 0, true); }, 5 * kSecond,
         [&](size_t c, int64_t i) { return loopAudio[c][size_t(i % (2 * kSecond))]; }, 2},
        // The back end's clips hold no negative in-point: a looped clip starting into its loop.
        {"looped from 0.5 s", [&] { return Clip(loop, 6 * kSecond, 5 * kSecond, kSecond / 2, true); }, 5 * kSecond,
         [&](size_t c, int64_t i) { return loopAudio[c][size_t((i + kSecond / 2) % (2 * kSecond))]; }, 2},
        {"1 s in, 3 s of 10 s", [&] { return Clip(ten, 12 * kSecond, 3 * kSecond, kSecond); }, 3 * kSecond,
         [&](size_t c, int64_t i) { return tenAudio[c][size_t(i + kSecond)]; }, 2},
        // Longer than its source: cut to what is there from its in-point.
        {"1 s in, 12 s of 10 s", [&] { return Clip(ten, 16 * kSecond, 12 * kSecond, kSecond); }, 9 * kSecond,
         [&](size_t c, int64_t i) { return tenAudio[c][size_t(i + kSecond)]; }, 2},
        {"two of four channels", [&] { return Clip(four, 29 * kSecond, kSecond, 0, false, {1, 3}); }, kSecond,
         [&](size_t c, int64_t i) { return fourAudio[c == 0 ? 1 : 3][size_t(i)]; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the record of the case before, so that the one entry expected below is this case's
        // own.
        exported.clear();
        const ClipPtr clip = c.clip();
        // The start is noted before the conversion, which takes this clip off the track; the
        // replacement is then looked up by it.
        const int64_t start = clip->GetStartTime();
        ASSERT_TRUE(helper->ConvertToUnique({clip}));
        ASSERT_EQ(exported.size(), 1u);
        const auto made = boost::dynamic_pointer_cast<app::WaveDocument>(exported[0].first);
        ASSERT_TRUE(made);
        const Planes audio = Read(*SequenceOf(made));
        // The channel count and length are asserted before the loops, which index the audio by
        // them.
        ASSERT_EQ(audio.size(), c.channels);
        ASSERT_EQ(int64_t(audio[0].size()), c.length);
        // The samples must match exactly. An ASSERT ends the test at the first wrong frame; an
        // EXPECT could report hundreds of thousands of them.
        for (size_t ch = 0; ch < audio.size(); ++ch)
            for (int64_t i = 0; i < c.length; ++i)
                ASSERT_EQ(audio[ch][size_t(i)], c.expected(ch, i)) << "channel " << ch << " frame " << i;
        const ClipPtr unique = Replacement(start);
        ASSERT_TRUE(unique);
        // The loop and the in-point are already worked into the new audio. If the clip kept either
        // of them, it would be applied twice.
        EXPECT_FALSE(unique->IsLooped());
        EXPECT_EQ(unique->GetContentInPoint(), 0);
    }
}

// Here the files themselves are written and read back, with a loop and a channel choice converted
// in one call.
TEST_F(UniqueClipHelperTest, TheNewFileHoldsWhatTheClipPlayed)
{
    app::ExportController::SetOperationMaker({}); // the controller's own writer
    const auto loop = Source("Loop.wav", 2, 2 * kSecond);
    const auto four = Source("Four.wav", 4, 2 * kSecond);
    const Planes loopAudio = Read(*SequenceOf(loop));
    const Planes fourAudio = Read(*SequenceOf(four));
    const ClipPtr looped = Clip(loop, 0, 5 * kSecond, kSecond / 2, true);
    // The in-point is 12000 frames, so frame 0 of Four_1.wav is frame 12000 of source channel 1 on
    // its first channel and of source channel 3 on its second.
    const ClipPtr twoOfFour = Clip(four, 6 * kSecond, kSecond, kSecond / 4, false, {1, 3});
    ASSERT_TRUE(helper->ConvertToUnique({looped, twoOfFour}));
    // ConvertToUnique only queues the writes, so the files are complete only once the queue is
    // idle.
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));

    struct Case {
        const char* file;
        int64_t start;
        int64_t frames;
        std::function<float(int c, int64_t i)> expected;
    };
    const Case cases[] = {
        {"Loop_1.wav", 0, 5 * kSecond,
         [&](int c, int64_t i) { return loopAudio[size_t(c)][size_t((i + kSecond / 2) % (2 * kSecond))]; }},
        {"Four_1.wav", 6 * kSecond, kSecond,
         [&](int c, int64_t i) { return fourAudio[c == 0 ? 1 : 3][size_t(i + kSecond / 4)]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = PathOf("Bounced Files") + "/" + c.file;
        // SamplesDiffer returns an empty string when all frames match. It passes the frame first
        // and the channel second, while `expected` takes them the other way round.
        ASSERT_EQ(mediatest::SamplesDiffer(path, 2, c.frames, [&](int64_t i, int ch) { return c.expected(ch, i); }), "");
        // Written, the file is the new document's saved state.
        const ClipPtr unique = Replacement(c.start);
        ASSERT_TRUE(unique);
        // With the controller's own writer nothing is recorded in `exported`, so the new document
        // is found through the clip.
        const auto made = boost::dynamic_pointer_cast<app::WaveDocument>(session->GetDocumentForClip(unique));
        ASSERT_TRUE(made);
        EXPECT_FALSE(made->IsDirty(app::Document::kDirtyState_Any));
        EXPECT_EQ(zvcore::UTF16to8(made->GetAsset()->GetAssetSpecifier()->GetPath()), path);
    }
}

// The failing clip stands between two good ones, which shows both that earlier work is kept and
// that later clips are not reached.
TEST_F(UniqueClipHelperTest, AFailingClipStopsTheWalkAndTheClipsBeforeItStayConverted)
{
    EXPECT_TRUE(helper->ConvertToUnique({})) << "an empty list";
    const auto drums = Source("Drums.wav", 2, 2 * kSecond);
    const ClipPtr converted = Clip(drums, 0, kSecond, 0);
    // An offline clip has no waveform document to copy.
    const ClipPtr offline = hbe::AudioSourceSequenceClip::CreateClip(
        3 * kSecond, 4 * kSecond, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), nullptr);
    // The offline clip is added directly, because Clip() needs a source document.
    ASSERT_TRUE(session->GetMultitrackSequence()->AddAudioSourceSequenceClip(offline, track, true, false));
    const ClipPtr after = Clip(drums, 6 * kSecond, kSecond, 0);
    EXPECT_FALSE(helper->ConvertToUnique({converted, offline, after}));
    // Another object at 0 s means the first clip was converted; the same objects at 3 s and 6 s
    // mean those two were left as they were.
    EXPECT_NE(Replacement(0), converted);
    EXPECT_EQ(Replacement(3 * kSecond), offline);
    EXPECT_EQ(Replacement(6 * kSecond), after);
    EXPECT_EQ(exported.size(), 1u);
}

// Follows a copying drag through its steps: select, begin the move, shift it, then let the helper
// carry it out with unique copies in place of the usual ones.
TEST_F(UniqueClipHelperTest, UniqueCopiesAreMovedAsOneEntryAndTheirFilesWritten)
{
    app::ExportController::SetOperationMaker({}); // the controller's own writer
    const auto drums = Source("Drums.wav", 2, 2 * kSecond);
    const Planes drumsAudio = Read(*SequenceOf(drums));
    const ClipPtr first = Clip(drums, 0, kSecond, kSecond / 2);
    const ClipPtr second = Clip(drums, 2 * kSecond, kSecond, 0);
    // BeginClipMove is passed no clips, so the selection made here decides what is dragged.
    session->GetClipSelectionManager()->ReplaceSelection({first, second}, true);
    app::MultitrackDocument::ClipMoveList moving;
    app::MultitrackDocument::TrackClipMoves staying;
    app::MultitrackDocument::GroupMap groups;
    session->BeginClipMove(moving, staying, app::kClipCopyType_CopyUnique, false, groups);
    // A shift of 10 s with no change of row puts the copies at 10 s and 12 s on the same track.
    int64_t shift = 10 * kSecond;
    int rows = 0;
    ASSERT_TRUE(session->ContinueClipMove(shift, rows, moving));
    std::vector<app::MultitrackDocument::GroupPtr> newGroups;
    // The topmost undo action is noted here. A different one after CopyUnique shows that the move
    // was entered in the undo history.
    const auto before = session->GetUndoer()->CouldUndoAction();
    helper->CopyUnique(moving, staying, newGroups);
    ASSERT_NE(session->GetUndoer()->CouldUndoAction(), before) << "one entry";
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));

    // The sources stay; the copies play files of their own, holding what the sources played.
    EXPECT_EQ(Replacement(0), first);
    EXPECT_EQ(Replacement(2 * kSecond), second);
    const struct {
        int64_t start;
        const char* file;
        // The in-point of the source clip, used only to compute the expected audio. Frame 0 of
        // Drums_1.wav is frame 24000 of Drums.wav, while the copy itself plays its file from 0.
        int64_t inPoint;
    } copies[] = {{10 * kSecond, "Drums_1.wav", kSecond / 2}, {12 * kSecond, "Drums_2.wav", 0}};
    for (const auto& c : copies) {
        SCOPED_TRACE(c.file);
        const ClipPtr copy = Replacement(c.start);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->GetContentInPoint(), 0);
        // The selection passes from the dragged sources to their copies.
        EXPECT_TRUE(session->GetClipSelectionManager()->IsSelected(copy));
        const std::string path = PathOf("Bounced Files") + "/" + c.file;
        EXPECT_EQ(zvcore::UTF16to8(session->GetDocumentForClip(copy)->GetAsset()->GetAssetSpecifier()->GetPath()), path);
        ASSERT_EQ(mediatest::SamplesDiffer(path, 2, kSecond,
                                           [&](int64_t i, int ch) { return drumsAudio[size_t(ch)][size_t(i + c.inPoint)]; }),
                  "");
    }
    EXPECT_FALSE(session->GetClipSelectionManager()->IsSelected(first));

    // One undo takes both copies out.
    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_FALSE(Replacement(10 * kSecond));
    EXPECT_FALSE(Replacement(12 * kSecond));
}

// A copying drag is all or nothing, unlike ConvertToUnique, which keeps the clips converted before
// a failure.
TEST_F(UniqueClipHelperTest, ACopyThatCannotBeMadeUniqueMovesNothing)
{
    const auto drums = Source("Drums.wav", 2, 2 * kSecond);
    const ClipPtr clip = Clip(drums, 0, kSecond, 0);
    const ClipPtr offline = hbe::AudioSourceSequenceClip::CreateClip(
        3 * kSecond, 4 * kSecond, 0, hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), nullptr);
    const boost::intrusive_ptr<hbe::Clip> video = hbe::VideoClip::Create(nullptr);
    // Builds a move by hand in place of a drag. Both ends shift by 20 s, so the length stays: a
    // clip from 0 to 48000 would go to 960000 to 1008000.
    const auto record = [&](const boost::intrusive_ptr<hbe::Clip>& c) {
        const boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(c, track));
        move->newStartTime += 20 * kSecond;
        move->newEndTime += 20 * kSecond;
        return move;
    };
    const struct {
        const char* what;
        app::MultitrackDocument::ClipMoveList moves;
    } cases[] = {
        {"the second clip fails", {record(clip), record(offline)}},
        {"an empty list", {}},
        {"video clips only", {record(video)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew in each case, so that an undo entry made by any one of them is noticed.
        const auto before = session->GetUndoer()->CouldUndoAction();
        std::vector<app::MultitrackDocument::GroupPtr> groups;
        helper->CopyUnique(c.moves, {}, groups);
        EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), before) << "nothing moved";
        // In the first case the document of the good clip is made before the offline clip fails.
        // That nothing is recorded even then shows that writes start only after all copies could
        // be made.
        EXPECT_TRUE(exported.empty()) << "no write started";
        // Only the clip added by Clip() is on the track: the offline clip was never put there, and
        // no copy may appear.
        EXPECT_EQ(std::distance(track->ClipBegin(), track->ClipEnd()), 1);
    }
    // The first clip's document was made and stays open.
    EXPECT_TRUE(std::filesystem::exists(PathOf("Bounced Files") + "/Drums_1.wav"));
}

} // namespace
