// Speech alignment of a session's clips: which clips are rendered first, where the analysis
// starts from, what it is given, that a failed render or a closed session ends it quietly, and how
// the aligned audio comes back: an open document and, when asked, a new track as one undo step.

#include <chrono>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "SessionTestSupport.h"
#include "MultitrackDocumentTestAccess.h"
#include "SpeechPhrase.h"
#include "Asset/MultitrackAsset.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/MultiAsyncOperation.h"
#include "hbe/TypicalAudioDestination.h"
#include "hbe/VoxmatchAnalyzeOperation.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"

namespace {

using namespace sessiontest;
using asynctest::PumpUntil;
using hbe::StretchParameters;
using AudioClipPtr = app::MultitrackDocument::AudioClipPtr;
using Analysis = hbe::VoxmatchAnalyzeOperation;

// The session, tracks and clips of the support header use this rate too, so a position here is
// seconds times kRate: the 20 * kRate session is 960000 samples long, and a tolerance of 0.020 *
// kRate is 960 samples, or 20 ms.
constexpr int kRate = 48000;

// A plain function, so that it can be handed to PumpUntil as the condition to wait for.
bool Idle() { return hbe::AsyncQueueManager::IsIdle(); }

// Both channels point at the same samples, so reading back one channel is enough to judge the
// result. The rate can be overridden to make a source whose rate differs from the session's.
boost::intrusive_ptr<hbe::AudioSourceSequence> SequenceOf(const std::vector<float>& samples, int rate = kRate)
{
    const float* buffers[] = {samples.data(), samples.data()};
    return hbe::AudioSourceSequence::Create(
        u"Take", hbe::CreateAudioSelectionFromBuffers(0, int64_t(samples.size()), 2, buffers, rate),
        pliox::kAudioSampleType_32BitFloat);
}

/// The open waveform document of that title; null for none.
boost::intrusive_ptr<app::WaveDocument> DocumentNamed(const std::u16string& name)
{
    // The search covers all open documents, passing over those that are not waveform documents or
    // have no asset, and the first match wins. Names left over from an earlier test would be found
    // here, which is why TearDown empties the manager.
    app::DocumentManager& manager = app::DocumentManager::Get();
    for (auto it = manager.DocumentBegin(); it != manager.DocumentEnd(); ++it)
        if (auto* document = dynamic_cast<app::WaveDocument*>(it->get()))
            if (document->GetWaveAsset() && document->GetWaveAsset()->GetDisplayName(false) == name)
                return document;
    return nullptr;
}

/// Channel 0 of the analysis's output file.
std::vector<float> OutputOf(const Analysis& analysis)
{
    // An analysis without a file to read gives an empty vector, so the callers' size checks fail
    // with a message instead of a null being followed.
    const auto* destination = dynamic_cast<const hbe::TypicalAudioDestination*>(analysis.GetDestination().get());
    if (!destination || !destination->GetFile())
        return {};
    const auto& file = destination->GetFile();
    const int64_t count = file->GetSampleCount();
    // The file is wrapped in blocks and then in a sequence, without peaks, because GetAudioData of
    // a sequence is what copies the samples out.
    const auto blocks = hbe::AudioSourceBlock::CreateBlocksFromMultiChannelSource(0, count, 0, file);
    const auto sequence = hbe::AudioSourceSequence::Create(
        u"out", hbe::AudioSourceSequence::CreateAudioSelectionFromBlocksAndPeaks(blocks, {}, kRate),
        pliox::kAudioSampleType_32BitFloat);
    // Two planes are needed because two channels are asked for; the second is read and dropped.
    std::vector<float> a(static_cast<size_t>(count)), b(static_cast<size_t>(count));
    float* planes[] = {a.data(), b.data()};
    if (!sequence || !sequence->GetAudioData(0, count, 2, planes, false))
        return {};
    return a;
}

// Holds one session with a reference clip and a second take of the phrase on separate tracks. A
// test starts an alignment, takes the session's current job with Job(), pumps it to its end with
// RunJob(), and finds the analysis inside it with AnalysisOf(). Align() does all of this in one
// call and also drains the main queue, where the results are delivered.
class AlignClips : public ::testing::Test {
protected:
    void SetUp() override
    {
        reference = speechphrase::MakeTake(kRate);
        // The burst and gap factors give the take its own timing, so the aligner has something to
        // move back to the onsets of the reference.
        take = speechphrase::MakeTake(kRate, speechphrase::BurstFactors(), speechphrase::GapFactors());
        session = NewSession(20 * kRate);
        tracks = {AddTrack(session), AddTrack(session)};
        // The end is computed from the sample count, so the clip covers its whole source: n
        // samples lie over [48000, 48000 + n). Tests rely on this when they compare an output's
        // size with reference.samples.size().
        source = AudioClipPtr(dynamic_cast<hbe::AudioSourceSequenceClip*>(
            AddClip(session, tracks[0], kRate, kRate + int64_t(reference.samples.size()), SequenceOf(reference.samples))
                .get()));
        target = AudioClipPtr(dynamic_cast<hbe::AudioSourceSequenceClip*>(
            AddClip(session, tracks[1], kRate, kRate + int64_t(take.samples.size()), SequenceOf(take.samples)).get()));
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can use
        // both clips without checking them again. TearDown still runs.
        ASSERT_TRUE(source && target);
        // The aligned document and track take their names from the target: "Take2" gives
        // "Take2_Aligned", then "Take2_Aligned_1" while the first is still open. The tests look
        // documents up by these names.
        target->SetName(u"Take2");
    }
    void TearDown() override
    {
        // The order matters: first the workers finish, then the main queue delivers what they
        // posted, and only then are the documents removed. A completion delivered after the
        // removal could open a document that stays on into the next test.
        EXPECT_TRUE(PumpUntil(Idle));
        asynctest::MainQueue().RunUntilIdle();
        app::DocumentManager& manager = app::DocumentManager::Get();
        // The document manager is shared by the whole program, so each test must leave it empty; a
        // document left open would also shift the next test's expected name from "Take2_Aligned"
        // to "Take2_Aligned_1".
        manager.SetActiveDocument(nullptr);
        manager.RemoveDocuments({manager.DocumentBegin(), manager.DocumentEnd()});
        // The session is null when a test has already closed it and let it go, so it is not closed
        // a second time here.
        if (session)
            session->SetDocumentReadyForClose();
    }

    std::set<TrackPtr> ClipTracks() const
    {
        // The set compares pointers and also owns them. A track kept in an earlier snapshot stays
        // alive, so its address cannot be reused by a new track and hide it from NewTrack.
        std::set<TrackPtr> all;
        const auto group = session->GetMultitrackSequence()->GetAudioTrackGroup();
        for (auto it = group->AudioClipTrackBegin(); it != group->AudioClipTrackEnd(); ++it)
            all.insert(*it);
        return all;
    }
    /// The track among the clip tracks that is not in `before`; null for none.
    TrackPtr NewTrack(const std::set<TrackPtr>& before) const
    {
        // If several tracks were new, this would give the first in pointer order, so it suits
        // tests that expect one new track at most.
        for (const TrackPtr& track : ClipTracks())
            if (!before.count(track))
                return track;
        return nullptr;
    }
    /// Aligns the target to the source and waits for the job and its completion; the analysis.
    boost::intrusive_ptr<Analysis> Align(bool addToSession)
    {
        session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, addToSession);
        // Taken straight after the call and held to the end, because the analysis and its results
        // are read from the job once it has finished.
        const hbe::AsyncOperationPtr job = Job();
        // Null covers both an alignment that started nothing and a job that did not end in time. A
        // cancelled or failed job still gets through, so callers check the status of the analysis.
        if (!job || !RunJob(job))
            return nullptr;
        // A finished status is not enough: the document and the track are made by a completion on
        // the main thread, so the queue is drained before anyone looks for them.
        asynctest::MainQueue().RunUntilIdle();
        return AnalysisOf(job);
    }

    // Null when the alignment started nothing, which is itself what one of the tests checks.
    hbe::AsyncOperationPtr Job() const { return session->GetAsset()->GetCurrentProcessingJob(false); }

    /// The analysis of a job: the job itself, or the last place of a multi-operation.
    static boost::intrusive_ptr<Analysis> AnalysisOf(const hbe::AsyncOperationPtr& job)
    {
        // Without renders the job is the analysis. With renders it is a list whose last place is
        // the analysis: after two renders there are three places and the index is 2. While that
        // place is still empty, the cast of a null pointer gives null.
        if (auto* analysis = dynamic_cast<Analysis*>(job.get()))
            return analysis;
        if (auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get()))
            return dynamic_cast<Analysis*>(multi->GetOperation(multi->GetOperationCount() - 1).get());
        return nullptr;
    }

    bool RunJob(const hbe::AsyncOperationPtr& job)
    {
        // Waits for the job to leave the not-started and running states and for the queues to be
        // idle as well. Cancelled and failed count as ended, so true says nothing about success.
        return PumpUntil([&] {
            const int status = job->GetOperationStatus();
            return status != hbe::kAsyncOperationStatus_NotStarted && status != hbe::kAsyncOperationStatus_Running &&
                   Idle();
        });
    }

    // The reference is the timing to be followed and the take is the one to be moved; their onsets
    // are sample positions counted from the start of their own samples.
    speechphrase::Take reference, take;
    SessionPtr session;
    std::vector<TrackPtr> tracks;
    AudioClipPtr source, target;
};

// Parameters that make a clip count as stretched, so that it has to be rendered before the
// analysis. Default parameters are the unstretched case.
StretchParameters Realtime(double ratio)
{
    StretchParameters p;
    p.stretchMode = StretchParameters::MODE_REALTIME;
    p.stretchRatio = ratio;
    return p;
}

} // namespace

TEST_F(AlignClips, RendersWhatIsStretchedFirstAndStartsTheAnalysisFromTheLastRender)
{
    struct Case {
        const char* what;
        bool stretchSource, stretchTarget;
        size_t renders;
    } cases[] = {
        {"neither stretched: the analysis at once", false, false, 0},
        {"only the reference: from its render's handler", true, false, 1},
        {"only the target: from its render's handler", false, true, 1},
        {"both: one analysis on both renders", true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share the same two clips, so both are set every time; default parameters clear
        // what the previous case left behind.
        source->SetStretchParameters(c.stretchSource ? Realtime(1.05) : StretchParameters());
        target->SetStretchParameters(c.stretchTarget ? Realtime(1.1) : StretchParameters());
        // The options 3 and 4 differ from each other and from the zeros used elsewhere, so a
        // swapped or dropped one shows in the checks below.
        session->AlignClipsWithVoxmatch(source, 0, target, 3, 4, true, false);
        const hbe::AsyncOperationPtr job = Job();
        ASSERT_TRUE(job);
        // The shape of the job is checked before anything is pumped, while the render handlers
        // have not yet run on this thread.
        auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get());
        if (c.renders == 0) {
            EXPECT_FALSE(multi);
            ASSERT_TRUE(AnalysisOf(job));
        } else {
            ASSERT_TRUE(multi);
            EXPECT_EQ(multi->GetGeneralDescription(), u"Automatic Speech Alignment");
            // One place for each render and one for the analysis: a single render gives 2, both
            // give 3.
            EXPECT_EQ(multi->GetOperationCount(), c.renders + 1);
            // The analysis is not made by the set-up: its place waits for the render handlers.
            EXPECT_EQ(multi->GetIndexOfFirstNullOperation(), int(c.renders));
        }
        ASSERT_TRUE(RunJob(job));
        EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
        const boost::intrusive_ptr<Analysis> analysis = AnalysisOf(job);
        ASSERT_TRUE(analysis);
        EXPECT_EQ(analysis->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
        EXPECT_EQ(analysis->GetOption2(), 3);
        EXPECT_EQ(analysis->GetOption3(), 4);
        // Each half is its clip's length as it plays: the render of a stretched clip is its
        // stretched length, with no handles.
        EXPECT_NEAR(double(analysis->GetSourceDuration()), double(source->GetDuration()), 2.0);
        EXPECT_NEAR(double(analysis->GetTargetDuration()), double(target->GetDuration()), 2.0);
        // The output has the length of the reference half, whatever the length of the target.
        EXPECT_EQ(analysis->GetOutputLength(), analysis->GetSourceDuration());
    }
}

TEST_F(AlignClips, TheAlignedTakeFollowsTheReference)
{
    session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, false);
    const hbe::AsyncOperationPtr job = Job();
    ASSERT_TRUE(job && RunJob(job));
    const boost::intrusive_ptr<Analysis> analysis = AnalysisOf(job);
    ASSERT_TRUE(analysis);
    ASSERT_EQ(analysis->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    const std::vector<float> out = OutputOf(*analysis);
    ASSERT_EQ(out.size(), reference.samples.size());
    const std::vector<int64_t> onsets = speechphrase::Onsets(out, kRate);
    // Asserted before the loop, which indexes both lists with the same counter.
    ASSERT_EQ(onsets.size(), reference.onsets.size());
    for (size_t b = 0; b < onsets.size(); ++b)
        EXPECT_NEAR(double(onsets[b]), double(reference.onsets[b]), 0.020 * kRate) << "burst " << b;
}

TEST_F(AlignClips, AClipWithItselfIsAlignedToItself)
{
    session->AlignClipsWithVoxmatch(source, 0, source, 0, 0, true, false);
    const hbe::AsyncOperationPtr job = Job();
    ASSERT_TRUE(job && RunJob(job));
    const boost::intrusive_ptr<Analysis> analysis = AnalysisOf(job);
    ASSERT_TRUE(analysis);
    ASSERT_EQ(analysis->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    const std::vector<float> out = OutputOf(*analysis);
    ASSERT_EQ(out.size(), reference.samples.size());
    // The stretcher at one to one: the bursts in place, the level kept.
    const std::vector<int64_t> onsets = speechphrase::Onsets(out, kRate);
    ASSERT_EQ(onsets.size(), reference.onsets.size());
    // The tolerance is 5 ms, or 240 samples, a quarter of what is allowed when the timing really
    // has to change.
    for (size_t b = 0; b < onsets.size(); ++b)
        EXPECT_NEAR(double(onsets[b]), double(reference.onsets[b]), 0.005 * kRate) << "burst " << b;
    // The sums of squares compare energy, so a ratio within 0.1 of one lets the amplitude differ
    // by about 5 percent.
    double in = 0, kept = 0;
    for (size_t i = 0; i < out.size(); ++i)
        in += double(reference.samples[i]) * reference.samples[i], kept += double(out[i]) * out[i];
    EXPECT_NEAR(kept / in, 1.0, 0.1);
}

TEST_F(AlignClips, NothingStartsForAMissingClipOrOneThatMustRenderItsWholeSource)
{
    session->AlignClipsWithVoxmatch(nullptr, 0, target, 0, 0, true, false);
    EXPECT_FALSE(Job());
    session->AlignClipsWithVoxmatch(source, 0, nullptr, 0, 0, true, false);
    EXPECT_FALSE(Job());
    // The looped case comes last because the flag stays on the target; the calls before it must be
    // refused for the missing clip alone.
    target->SetLooped(true);
    session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, false);
    EXPECT_FALSE(Job());
}

TEST_F(AlignClips, AFailedRenderEndsTheJobWithoutAnAnalysis)
{
    source->SetStretchParameters(Realtime(1.05));
    target->SetStretchParameters(Realtime(0.95));
    session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, false);
    const hbe::AsyncOperationPtr job = Job();
    auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get());
    ASSERT_TRUE(multi);
    // The first of the two renders is ended by a cancel, so the analysis lacks one of its inputs.
    multi->GetOperation(0)->Cancel();
    ASSERT_TRUE(RunJob(job));
    EXPECT_NE(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    // Places 0 and 1 are the renders, so place 2 is the analysis, and it must still be empty after
    // the job has ended.
    EXPECT_FALSE(multi->GetOperation(2));
}

TEST_F(AlignClips, ASessionClosedDuringTheAnalysisIsNeverReached)
{
    target->SetStretchParameters(Realtime(0.95));
    session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, false);
    const hbe::AsyncOperationPtr job = Job();
    auto* multi = dynamic_cast<hbe::MultiAsyncOperation*>(job.get());
    ASSERT_TRUE(multi);
    // Closed before the render's handler: the analysis is never made, nothing reaches the session.
    session->SetDocumentReadyForClose();
    ASSERT_TRUE(RunJob(job));
    // Only the target is stretched, so the one render is at place 0 and the analysis would be at
    // place 1.
    EXPECT_FALSE(multi->GetOperation(1));
    session = nullptr;
}

TEST_F(AlignClips, WithAddToSessionTheAlignedTakeGoesOnANewTrackAfterTheFirstSelectedOne)
{
    // A third track gives the first case something behind the selected track, so "after the
    // selected one" differs from "at the end".
    tracks.push_back(AddTrack(session));
    const auto master = session->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack();
    struct Case {
        const char* what;
        std::function<boost::intrusive_ptr<hbe::Track>()> selected;
        /// The new track's index, read before the alignment.
        std::function<int()> expected;
        /// Each alignment's document stays open: the next one takes the next free name.
        std::u16string name;
    };
    const Case cases[] = {
        {"the second of three: the new track is third", [&] { return tracks[1]; }, [&] { return tracks[2]->GetIndex(); },
         u"Take2_Aligned"},
        // The metronome is the group's first track: the new one becomes the top row.
        {"nothing: after the first track of the group", [] { return nullptr; }, [] { return 1; }, u"Take2_Aligned_1"},
        {"the master: right before it", [&] { return master; }, [&] { return master->GetIndex(); }, u"Take2_Aligned_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The selection of the previous case would otherwise still count as the first selected
        // track.
        session->GetTrackSelectionManager()->DeselectAll();
        if (const auto track = c.selected())
            session->GetTrackSelectionManager()->SelectItem(track, true);
        // The inserted track pushes the later ones along. If tracks[2] has index 3, the new track
        // must get 3 and tracks[2] moves to 4, so reading the index afterwards would give one too
        // many.
        const int expected = c.expected();
        const std::set<TrackPtr> before = ClipTracks();
        const boost::intrusive_ptr<Analysis> analysis = Align(true);
        ASSERT_TRUE(analysis);
        ASSERT_EQ(analysis->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
        const int64_t length = analysis->GetOutputLength();
        ASSERT_GT(length, 0);

        const boost::intrusive_ptr<app::WaveDocument> document = DocumentNamed(c.name);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->GetDuration(), length);
        EXPECT_EQ(document->GetChannelCount(), 2);
        EXPECT_TRUE(document->IsDirty(app::Document::kDirtyState_Any));

        const TrackPtr added = NewTrack(before);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->GetIndex(), expected);
        EXPECT_EQ(added->GetName(), c.name);
        ASSERT_EQ(std::distance(added->ClipBegin(), added->ClipEnd()), 1);
        const auto clip = *added->ClipBegin();
        EXPECT_EQ(clip->GetName(), c.name);
        EXPECT_EQ(clip->GetStartTime(), source->GetStartTime());
        EXPECT_EQ(clip->GetDuration(), length);

        // A single undo has to take away both the track and its clip. It also puts the track order
        // back for the next case.
        ASSERT_TRUE(session->GetUndoer()->Undo()) << "one step";
        EXPECT_FALSE(ClipTracks().count(added));
        EXPECT_EQ(DocumentNamed(c.name), document) << "the document stays open";
    }
}

TEST_F(AlignClips, WithoutAddToSessionOnlyTheDocumentIsOpened)
{
    const std::set<TrackPtr> before = ClipTracks();
    // The entry that could be undone is compared again afterwards; if it is the same, the
    // alignment has added no undo step to the session.
    const auto entry = session->GetUndoer()->CouldUndoAction();
    const boost::intrusive_ptr<Analysis> analysis = Align(false);
    ASSERT_TRUE(analysis);
    const boost::intrusive_ptr<app::WaveDocument> document = DocumentNamed(u"Take2_Aligned");
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetDuration(), analysis->GetOutputLength());
    EXPECT_EQ(ClipTracks(), before);
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), entry);

    // The document holds the aligned audio itself: the bursts where the reference has them.
    const int64_t count = document->GetDuration();
    std::vector<float> left(static_cast<size_t>(count)), right(static_cast<size_t>(count));
    float* planes[] = {left.data(), right.data()};
    ASSERT_TRUE(document->GetWaveAsset()->GetAudioSourceSequence(false)->GetAudioData(0, count, 2, planes, false));
    const std::vector<int64_t> onsets = speechphrase::Onsets(left, kRate);
    ASSERT_EQ(onsets.size(), reference.onsets.size());
    for (size_t b = 0; b < onsets.size(); ++b)
        EXPECT_NEAR(double(onsets[b]), double(reference.onsets[b]), 0.020 * kRate) << "burst " << b;
}

TEST_F(AlignClips, AnAnalysisThatGivesNothingMakesNoDocumentAndNoTrack)
{
    const auto empty = hbe::afs::AudioFileSystem::AudioFileCreateNormal(kRate, zvmediatypes::CreateStereoChannelLayout());
    ASSERT_TRUE(empty);
    // An operation that has really completed, for the cases that call the completion directly.
    // With its status good, only the empty output or the missing session can be the reason that
    // nothing is made.
    const boost::intrusive_ptr<asynctest::TestOperation> completed(new asynctest::TestOperation("done"));
    ASSERT_TRUE(hbe::AsyncQueueManager::Queue(completed, hbe::AsyncQueueManager::kQueue_Normal));
    ASSERT_TRUE(PumpUntil([&] { return completed->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed; }));
    struct Case {
        const char* what;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"cancelled",
         [&] {
             // With the workers occupied, the analysis cannot finish before the cancel arrives.
             // They are released before RunJob, which also waits for the queues to be idle.
             const auto blockers = asynctest::OccupyWorkers();
             session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, true);
             const hbe::AsyncOperationPtr job = Job();
             ASSERT_TRUE(job);
             hbe::AsyncQueueManager::Cancel(job);
             asynctest::ReleaseAll(blockers);
             ASSERT_TRUE(RunJob(job));
             EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
         }},
        {"failed: the clips' rates differ",
         [&] {
             // The source has 44100 samples at 44100 Hz while the reference is at 48000 Hz, and
             // that mismatch makes the analysis fail.
             const AudioClipPtr other(dynamic_cast<hbe::AudioSourceSequenceClip*>(
                 AddClip(session, tracks[1], 12 * kRate, 12 * kRate + 44100, SequenceOf(take.samples, 44100)).get()));
             ASSERT_TRUE(other);
             // Named like the usual target, so a document made by mistake would carry the name the
             // loop looks for.
             other->SetName(u"Take2");
             session->AlignClipsWithVoxmatch(source, 0, other, 0, 0, true, true);
             const hbe::AsyncOperationPtr job = Job();
             ASSERT_TRUE(job && RunJob(job));
             EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
         }},
        {"an output under one sample",
         [&] { app::MultitrackDocumentTestAccess::CompleteAlignment(session, completed, empty, source, target, true); }},
        {"no session",
         [&] {
             const auto file =
                 hbe::afs::AudioFileSystem::AudioFileCreateNormal(kRate, zvmediatypes::CreateStereoChannelLayout());
             // The file holds 480 samples, 10 ms of real audio, so this case cannot pass merely
             // because the output is empty.
             const std::vector<float> samples(480, 0.5f);
             const float* planes[] = {samples.data(), samples.data()};
             ASSERT_TRUE(file && file->WriteChannels(planes, 480));
             app::MultitrackDocumentTestAccess::CompleteAlignment(nullptr, completed, file, source, target, true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::set<TrackPtr> before = ClipTracks();
        const auto entry = session->GetUndoer()->CouldUndoAction();
        // A failed assertion inside a case returns only from its lambda, so the checks below still
        // run for it.
        c.run();
        asynctest::MainQueue().RunUntilIdle();
        // One name serves all cases: as long as none of them opens a document, "Take2_Aligned"
        // remains the first free name.
        EXPECT_FALSE(DocumentNamed(u"Take2_Aligned"));
        EXPECT_FALSE(NewTrack(before));
        EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), entry);
    }
}

TEST_F(AlignClips, ASessionClosedBeforeTheAnalysisEndIsHeardGetsNoDocument)
{
    session->AlignClipsWithVoxmatch(source, 0, target, 0, 0, true, true);
    // Neither clip is stretched, so the job is the analysis itself and can be taken before
    // anything is pumped.
    const boost::intrusive_ptr<Analysis> analysis = AnalysisOf(Job());
    ASSERT_TRUE(analysis);
    // The analysis ends on its worker; its end reaches the main thread only when the queue is
    // pumped, and by then the session is closed.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls without pumping, since PumpUntil would deliver the end to the session while it is
    // still open. The 60 second bound turns a stuck analysis into a failed assertion instead of a
    // hang.
    while (analysis->GetOperationStatus() != hbe::kAsyncOperationStatus_Completed &&
           std::chrono::steady_clock::now() < bound)
        std::this_thread::yield();
    ASSERT_EQ(analysis->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    const std::set<TrackPtr> before = ClipTracks();
    // The session must be closed before the first pump, which is when the waiting completion is
    // delivered.
    session->SetDocumentReadyForClose();
    ASSERT_TRUE(PumpUntil(Idle));
    asynctest::MainQueue().RunUntilIdle();
    EXPECT_FALSE(DocumentNamed(u"Take2_Aligned"));
    EXPECT_FALSE(NewTrack(before));
    // Let go only now, because NewTrack still reads the tracks through the closed session; null
    // then tells TearDown not to close it again.
    session = nullptr;
}
