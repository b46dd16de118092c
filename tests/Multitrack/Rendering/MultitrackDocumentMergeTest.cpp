// Merging clips: the merged file against the mixer's own mix, the result's name, track, mute and
// lock, what the render changes for a while (mutes, pan law, widened formats) and puts back, one
// undo step, cancelling, and a selection that changes while the merge renders.

#include <filesystem>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "AsyncTestOperations.h"
#include "MediaTestFiles.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Asset/AssetFactory.h"
#include "Asset/PlioxAssetFactory.h"
#include "Document/DocumentFactory.h"
#include "Document/DocumentManager.h"
#include "DocumentUtils/DocumentUtils.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Multitrack/Document/SessionServices.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/BusTrack.h"
#include "hbe/MultitrackMixdownOperation.h"
#include "hbe/PlioxHost.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace {

using namespace sessiontest;
using asynctest::PumpUntil;
using BouncePtr = app::MultitrackDocument::BouncePtr;
namespace fs = std::filesystem;

// One second in samples at the 48000 Hz used throughout. Times and lengths below are written as
// multiples of it.
constexpr int64_t kSecond = 48000;

// A constant level in all channels. Any gain applied by the mix shows directly as another
// constant, and silence from a clip that was not heard cannot be mistaken for a zero crossing.
boost::intrusive_ptr<hbe::AudioSourceSequence> Dc(int channels, float level, int64_t length = kSecond)
{
    return rendertest::Generated(channels, length, 48000, [level](int, int64_t) { return level; });
}

size_t FileCount(const fs::path& folder)
{
    // The folder of merged files need not exist before the first merge, and then counts as empty.
    // If it cannot be read, the error goes into this variable and the iterator is at its end,
    // which also gives 0.
    std::error_code ignored;
    return fs::exists(folder) ? size_t(std::distance(fs::directory_iterator(folder, ignored), fs::directory_iterator())) : 0;
}

std::string PathOf(const BouncePtr& operation)
{
    return zvcore::UTF16to8(operation->GetRenderedFile()->GetVirtualFilename());
}

/// Opens merged files as the editor does: through the media-file factories.
class MultitrackDocumentMerge : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        ASSERT_TRUE(hbe::PlioxHost::Instance().Initialize(nullptr, {}, {}));
        // The merged file is opened as a document through these factories and the service function
        // below, so they have to be registered before a merge finishes.
        app::DocumentFactory::Get().RegisterFactoryFunction(u"", &app::DocumentUtils::CreateMediaDocuments);
        app::AssetFactory::Get().RegisterFactoryFunction(u"", &app::PlioxAssetFactory::Create);
        app::SessionServices::SetOpenWaveDocument(&app::DocumentUtils::OpenWaveDocument);
        session = NewSession(10 * kSecond, u"Merge.hvsx");
        sequence = session->GetMultitrackSequence();
        // Floating-point samples let the file be compared with the mix to within 1e-6. A 16-bit
        // file could not hold that, as one of its steps is about 3e-5.
        session->SetBitDepth(pliox::kAudioSampleType_32BitFloat);
        // Both values differ from the logarithmic -3 dB that a merge renders with, so the tests
        // can tell what the merge has changed and what it has put back.
        session->SetMixingOptions(false, -4.5);
        first = AddTrack(session);
        second = AddTrack(session);
        third = AddTrack(session);
    }
    void TearDown() override
    {
        // A merge finishes on the main thread and opens a document there, so workers and main
        // queue come to rest before the documents are removed. The host ends last, after the
        // documents that opened files through it.
        EXPECT_TRUE(PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        asynctest::MainQueue().RunUntilIdle();
        app::DocumentManager& manager = app::DocumentManager::Get();
        manager.SetActiveDocument(nullptr);
        // The braces copy the manager's documents into a list of their own, so the range being
        // removed does not change while the manager's list shrinks.
        manager.RemoveDocuments({manager.DocumentBegin(), manager.DocumentEnd()});
        session->SetDocumentReadyForClose();
        app::SessionServices::SetOpenWaveDocument({});
        hbe::PlioxHost::Instance().Terminate();
    }

    // Each clip is one second of stereo at a constant level. Different levels let a mix show which
    // clip was heard, and the name becomes part of the merged file's name.
    ClipPtr Named(const TrackPtr& track, int64_t start, const std::u16string& name, float level, bool muted = false)
    {
        ClipPtr clip = AddClip(session, track, start, start + kSecond, Dc(2, level));
        clip->SetName(name);
        clip->SetMuted(muted);
        return clip;
    }
    void Select(const app::MultitrackDocument::ClipList& clips)
    {
        session->GetClipSelectionManager()->ReplaceSelection(clips, true);
    }
    /// Runs the merge to its end; false when it did not complete.
    static bool Finish(const BouncePtr& merge)
    {
        // The comparison relies on the ended states, completed and cancelled among them, not being
        // ordered below Completed. Only after the queue is idle is the result narrowed to real
        // success. A null merge gives false without waiting.
        return merge && PumpUntil([&] { return merge->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }) &&
               PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }) &&
               merge->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed;
    }
    app::MultitrackDocument::ClipList Selected() const { return session->GetClipSelectionManager()->GetSelection(); }
    fs::path MergedFolder() const
    {
        return zvcore::UTF16to8(session->GetMergedFilesDir().FullPath());
    }
    bool InSession(const ClipPtr& clip) const { return sequence->TrackForClip(clip) != nullptr; }

    SessionPtr session;
    boost::intrusive_ptr<hbe::MultitrackSequence> sequence;
    TrackPtr first, second, third;
};

TEST_F(MultitrackDocumentMerge, ThreeClipsBecomeOneClipOfTheirMixAsOneStep)
{
    // The tracks are in another order than the times: five at 5 to 6 s, one at 1 to 2 s, three at
    // 3 to 4 s. A result named after the first track or the first selected clip would be Five and
    // not One.
    const ClipPtr five = Named(first, 5 * kSecond, u"Five", 0.1f);
    const ClipPtr one = Named(second, 1 * kSecond, u"One", 0.2f, true);
    const ClipPtr three = Named(third, 3 * kSecond, u"Three", 0.3f);

    // The reference: the mixer's own render of the three clips, all heard, at the -3 dB
    // logarithmic law.
    session->SetMixingOptions(true, -3.0);
    // The merge is expected to sound muted clips too, so the reference needs this one heard. Its
    // mute and the pan options are put back below, which leaves the merge to make those changes
    // itself.
    one->SetMuted(false);
    // The render starts at 1 s and is 5 s long, so it ends at 6 s, the end of the last clip. This
    // is the same span as that of the merge.
    boost::intrusive_ptr<hbe::MultitrackMixdownOperation> mix(
        new hbe::MultitrackMixdownOperation(u"", u"", sequence, kSecond, 5 * kSecond, false));
    ASSERT_TRUE(rendertest::RunQueued(mix));
    hbe::AudioSelection reference;
    mix->GetAudioData(reference);
    ASSERT_EQ(reference.size(), 2u);
    one->SetMuted(true);
    session->SetMixingOptions(false, -4.5);

    Select({five, one, three});
    const BouncePtr merge = session->MergeClips();
    ASSERT_TRUE(merge);
    ASSERT_TRUE(Finish(merge));
    EXPECT_EQ(merge->GetClipStartTime(), kSecond);
    EXPECT_EQ(merge->GetClipEndTime(), 6 * kSecond);

    const fs::path file = PathOf(merge);
    EXPECT_EQ(file.parent_path(), MergedFolder());
    EXPECT_EQ(file.filename(), "One_merged.wav");
    // The file starts at 1 s of the session. Frame 24000, which is looked at after the comparison,
    // is therefore 1.5 s, where just the clip that was muted plays.
    const auto samples = mediatest::ReadSoundFile(file.string()).Planes();
    ASSERT_EQ(samples.size(), 2u);
    for (size_t c = 0; c < 2; ++c) {
        // The reference holds one entry per channel. Lengths are compared before samples, so the
        // loop cannot run past the end of either.
        const std::vector<float> expected = rendertest::Samples(reference.at(c));
        ASSERT_EQ(samples[c].size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_NEAR(samples[c][i], expected[i], 1e-6f) << "channel " << c << " frame " << i;
    }
    // The muted clip was heard.
    EXPECT_GT(samples[0][size_t(kSecond / 2)], 0.05f);

    // The result replaces them on the first clip's track, selected, named after it.
    ASSERT_EQ(Selected().size(), 1u);
    const auto merged = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(Selected().front());
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->GetName(), u"One");
    EXPECT_EQ(sequence->TrackForClip(merged), second);
    EXPECT_EQ(merged->GetStartTime(), kSecond);
    EXPECT_EQ(merged->GetEndTime(), 6 * kSecond);
    EXPECT_FALSE(merged->IsMuted()) << "not every merged clip was muted";
    EXPECT_FALSE(InSession(five) || InSession(one) || InSession(three));
    bool logarithmic = true;
    double power = 0;
    session->GetMixingOptions(logarithmic, power);
    EXPECT_FALSE(logarithmic) << "the pan mode goes back";
    EXPECT_EQ(power, -3.0) << "the merge's pan power stays";

    // One undo gives the three back, the muted one still muted, with their selection.
    ASSERT_TRUE(session->GetUndoer()->Undo());
    // The undo above is a single call, so clips, mute state and selection have to belong to one
    // step. Had removing and inserting been separate steps, one of these checks would fail.
    EXPECT_TRUE(InSession(five) && InSession(one) && InSession(three));
    EXPECT_FALSE(InSession(merged));
    EXPECT_TRUE(one->IsMuted());
    EXPECT_FALSE(five->IsMuted());
    EXPECT_EQ(Selected().size(), 3u);
    EXPECT_TRUE(fs::exists(file)) << "the merged file stays";

    // A second merge of the same clips finds the name taken.
    const BouncePtr again = session->MergeClips();
    // No selection is made before this merge, because the undo has brought back the three selected
    // clips. The first file is still on disk, hence the number in the new name.
    ASSERT_TRUE(Finish(again));
    EXPECT_EQ(fs::path(PathOf(again)).filename(), "One_merged_1.wav");
}

// Mute and lock are combined in opposite ways: one clip that was heard makes the result heard, but
// one locked clip is enough to lock it.
TEST_F(MultitrackDocumentMerge, TheResultIsMutedOnlyWhenEveryMergedClipWas)
{
    struct Case {
        const char* what;
        bool firstMuted, secondMuted, resultMuted;
    };
    const Case cases[] = {
        {"both muted", true, true, true},
        {"one muted", true, false, false},
        {"none muted", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipPtr a = Named(first, 0, u"A", 0.1f, c.firstMuted);
        const ClipPtr b = Named(second, 2 * kSecond, u"B", 0.1f, c.secondMuted);
        // Only a is ever locked, and b never is. In the first row the result has to be locked
        // although just one of its clips was.
        a->SetLockedInTime(c.secondMuted);
        Select({b, a});
        ASSERT_TRUE(Finish(session->MergeClips()));
        ASSERT_EQ(Selected().size(), 1u);
        const auto merged = boost::dynamic_pointer_cast<hbe::AudioClip>(Selected().front());
        ASSERT_TRUE(merged);
        EXPECT_EQ(merged->IsMuted(), c.resultMuted);
        EXPECT_EQ(merged->IsLockedInTime(), c.secondMuted) << "locked when any merged clip was";
        // The originals are no longer in the session here, yet their own mute flags must be back
        // already. The undo then has no need to correct them, as the checks after it show.
        EXPECT_EQ(a->IsMuted(), c.firstMuted) << "muted again as it was";
        EXPECT_EQ(b->IsMuted(), c.secondMuted);
        ASSERT_TRUE(session->GetUndoer()->Undo());
        EXPECT_EQ(a->IsMuted(), c.firstMuted);
        // The undo has put both clips back at the places where the next row adds its own, so they
        // are removed from their tracks first.
        sequence->RemoveAudioSourceSequenceClip(a, first);
        sequence->RemoveAudioSourceSequenceClip(b, second);
    }
}

TEST_F(MultitrackDocumentMerge, ThePanLawIsFixedForTheRenderAndThePanModeGoesBack)
{
    for (const bool logarithmic : {false, true}) {
        SCOPED_TRACE(logarithmic ? "logarithmic on" : "logarithmic off");
        // The power is set again in each round, since the merge before it has left -3.0 behind.
        session->SetMixingOptions(logarithmic, -4.5);
        const ClipPtr a = Named(first, 0, u"A", 0.1f);
        // A single clip is enough for MergeClips, although CanMergeClips answers TooFewClips for
        // such a selection. The call does not enforce that answer.
        Select({a});
        const BouncePtr merge = session->MergeClips();
        ASSERT_TRUE(merge);
        bool during = false;
        double power = 0;
        // Read before anything is pumped: the options are changed within MergeClips itself, and
        // whoever reads them during the render sees the merge's values.
        session->GetMixingOptions(during, power);
        EXPECT_TRUE(during);
        EXPECT_EQ(power, -3.0);
        ASSERT_TRUE(Finish(merge));
        // Starts as the opposite of what is expected, so the check cannot pass on a value that was
        // never written.
        bool after = !logarithmic;
        session->GetMixingOptions(after, power);
        EXPECT_EQ(after, logarithmic);
        EXPECT_EQ(power, -3.0);
    }
}

// A mono track and master would fold the stereo clip down to one channel. Both formats are widened
// when the merge starts and return to mono when it ends.
TEST_F(MultitrackDocumentMerge, AStereoFirstClipWidensAMonoTrackAndMasterForTheRenderOnly)
{
    const SessionPtr mono = app::MultitrackDocument::CreateNew(new app::AssetSpecifier(SessionPath(u"Mono.hvsx")),
                                                               48000, zvmediatypes::CreateMonoChannelLayout(), false);
    mono->GetMultitrackSequence()->SetDuration(5 * kSecond);
    const TrackPtr track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(1, 48000), u"Mono");
    mono->GetMultitrackSequence()->InsertAudioClipTrack(track, 1000, false);
    const ClipPtr clip = AddClip(mono, track, 0, kSecond, Dc(2, 0.2f));
    const auto master = mono->GetMultitrackSequence()->GetAudioTrackGroup()->GetMasterTrack();
    // The master has to be mono at the start, otherwise its two channels during the render would
    // not show that it was widened.
    ASSERT_EQ(master->GetAudioFormat().GetChannelCount(), 1);

    mono->GetClipSelectionManager()->ReplaceSelection({clip}, true);
    const BouncePtr merge = mono->MergeClips();
    ASSERT_TRUE(merge);
    EXPECT_EQ(track->GetAudioFormat().GetChannelCount(), 2);
    EXPECT_EQ(master->GetAudioFormat().GetChannelCount(), 2);
    ASSERT_TRUE(Finish(merge));
    EXPECT_EQ(mediatest::ReadSoundFile(PathOf(merge)).Planes().size(), 2u) << "the clip's own channels";
    EXPECT_EQ(track->GetAudioFormat().GetChannelCount(), 1);
    EXPECT_EQ(master->GetAudioFormat().GetChannelCount(), 1);
    // The fixture closes just its own session, so this one is closed here.
    mono->SetDocumentReadyForClose();
}

TEST_F(MultitrackDocumentMerge, ACancelledMergeKeepsNoFileAndRestoresTheMutes)
{
    const ClipPtr a = Named(first, 0, u"A", 0.1f, true);
    const ClipPtr b = Named(second, kSecond, u"B", 0.1f);
    Select({a, b});
    // The entry that could be undone now is compared with the one after the cancel. An undo step
    // left behind by the merge would take its place.
    const auto entry = session->GetUndoer()->CouldUndoAction();
    const size_t files = FileCount(MergedFolder());
    // The workers are kept busy before the merge is requested, so it is still waiting when the
    // cancel arrives. Without this it could finish first and the test would depend on timing.
    const auto blockers = asynctest::OccupyWorkers();
    const BouncePtr merge = session->MergeClips();
    ASSERT_TRUE(merge);
    // The clip is unmuted as soon as the merge is requested, even though no worker has begun to
    // render. A cancel before the start therefore has mutes to put back as well.
    EXPECT_FALSE(a->IsMuted()) << "heard in the render";
    hbe::AsyncQueueManager::Cancel(merge);
    // The cancelled operation can reach its end only when a worker is free again. Waiting for it
    // with the blockers in place could take until the time limit.
    asynctest::ReleaseAll(blockers);
    ASSERT_TRUE(PumpUntil([&] { return merge->GetOperationStatus() >= hbe::kAsyncOperationStatus_Completed; }));
    ASSERT_TRUE(PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    asynctest::MainQueue().RunUntilIdle();
    EXPECT_EQ(merge->GetOperationStatus(), hbe::kAsyncOperationStatus_Cancelled);
    EXPECT_TRUE(a->IsMuted());
    EXPECT_TRUE(InSession(a) && InSession(b));
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), entry);
    EXPECT_EQ(FileCount(MergedFolder()), files);
}

TEST_F(MultitrackDocumentMerge, AnEmptySelectionChangesNothing)
{
    // A muted clip exists but is not selected. Nothing may fall back to it when the selection is
    // empty.
    Named(first, 0, u"A", 0.1f, true);
    session->GetClipSelectionManager()->DeselectAll();
    const auto entry = session->GetUndoer()->CouldUndoAction();
    EXPECT_FALSE(session->MergeClips());
    // Both variables start with values other than the expected ones, so the checks show what the
    // session really holds.
    bool logarithmic = true;
    double power = 0;
    session->GetMixingOptions(logarithmic, power);
    EXPECT_FALSE(logarithmic);
    EXPECT_EQ(power, -4.5);
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction(), entry);
}

// The merge keeps its own list of clips from the moment it starts. The selection may change while
// it renders without affecting which clips are replaced or have their mutes restored.
TEST_F(MultitrackDocumentMerge, TheClipsCapturedAtTheStartAreReplacedWhateverIsSelectedAtTheEnd)
{
    const ClipPtr a = Named(first, 0, u"A", 0.1f, true);
    const ClipPtr b = Named(second, kSecond, u"B", 0.1f);
    // This clip is muted like a, so a merge that worked on the selection at its end would be
    // noticed by unmuting or removing it.
    const ClipPtr other = Named(third, 4 * kSecond, u"Other", 0.1f, true);
    Select({b, a});
    const BouncePtr merge = session->MergeClips();
    ASSERT_TRUE(merge);
    Select({other});
    ASSERT_TRUE(Finish(merge));
    EXPECT_FALSE(InSession(a) || InSession(b));
    EXPECT_TRUE(InSession(other));
    EXPECT_TRUE(other->IsMuted()) << "a clip that was not merged keeps its state";
    EXPECT_TRUE(a->IsMuted());
    // The merged clip takes over the selection even though another clip was chosen in the
    // meantime. It is named A and lies on the first track, since a starts earliest, although b
    // comes first in the selection.
    ASSERT_EQ(Selected().size(), 1u);
    EXPECT_EQ(Selected().front()->GetName(), u"A");
    EXPECT_EQ(sequence->TrackForClip(Selected().front()), first);
}

} // namespace
