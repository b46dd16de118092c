// The copies of a session that renders hear: which clips and tracks each builder keeps, how the
// listed clips are marked and left in the source, and the neutral master of the clip builders.

#include <gtest/gtest.h>

#include "SessionTestSupport.h"
#include "Multitrack/Rendering/BounceToTrackHelper.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/BusTrack.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace {

using namespace sessiontest;
using SequencePtr = boost::intrusive_ptr<hbe::MultitrackSequence>;

/// Two clip tracks feed a bus, a third the master; a has clips a1 [0, 100) and a2 [300, 400), b
/// has b1 [200, 300), c has c1 [500, 600).
class BounceToTrackHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = NewSession(1000);
        sequence = session->GetMultitrackSequence();
        a = AddTrack(session);
        b = AddTrack(session);
        c = AddTrack(session);
        bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"Bus");
        ASSERT_TRUE(sequence->InsertBusTrack(bus, 1000, false));
        ASSERT_TRUE(sequence->AssignAudioOutput(a, bus->GetID(), false, true));
        ASSERT_TRUE(sequence->AssignAudioOutput(b, bus->GetID(), false, true));
        a1 = AddClip(session, a, 0, 100);
        a2 = AddClip(session, a, 300, 400);
        b1 = AddClip(session, b, 200, 300);
        c1 = AddClip(session, c, 500, 600);
    }
    void TearDown() override { session->SetDocumentReadyForClose(); }

    /// The clip starts of the copy of `track` in `copy`; -1 alone when the copy lacks the track.
    static std::vector<int64_t> StartsOf(const SequencePtr& copy, const TrackPtr& track)
    {
        const auto found = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(
            copy->GetAudioTrackGroup()->GetAudioTrackFromID(track->GetID()));
        if (!found)
            return {-1};
        std::vector<int64_t> starts;
        for (const auto& clip : found->GetClips())
            starts.push_back(clip->GetStartTime());
        return starts;
    }

    SessionPtr session;
    SequencePtr sequence;
    TrackPtr a, b, c;
    boost::intrusive_ptr<hbe::BusTrack> bus;
    ClipPtr a1, a2, b1, c1;
};

TEST_F(BounceToTrackHelperTest, ListedClipsAreMarkedBySelectionAndLeftDeselected)
{
    const app::BounceToTrackHelper helper(sequence);
    a2->Select(true); // selected but not listed: the mark keeps it
    a1->Select(true); // listed and selected before: deselected after

    const SequencePtr busCopy = helper.CreateBounceBusTrackSequenceOfSelectedClips({a1}, bus);
    ASSERT_TRUE(busCopy);
    EXPECT_EQ(StartsOf(busCopy, a), (std::vector<int64_t>{0, 300}));
    EXPECT_EQ(StartsOf(busCopy, b), std::vector<int64_t>{-1}) << "left empty, so removed";
    EXPECT_EQ(StartsOf(busCopy, c), std::vector<int64_t>{-1}) << "does not reach the bus";
    EXPECT_FALSE(a1->IsSelected());
    EXPECT_TRUE(a2->IsSelected());

    a1->Select(true);
    const SequencePtr trackCopy = helper.CreateExportTrackSequenceOfSelectedClips({a1}, a);
    ASSERT_TRUE(trackCopy);
    EXPECT_EQ(StartsOf(trackCopy, a), (std::vector<int64_t>{0, 300}));
    EXPECT_FALSE(a1->IsSelected());

    // The source is as it was.
    EXPECT_EQ(a->Count(), 2u);
    EXPECT_EQ(b->Count(), 1u);
}

TEST_F(BounceToTrackHelperTest, CopiesWithNothingListedOnTheirPathLoseTheirClipTracks)
{
    const app::BounceToTrackHelper helper(sequence);
    const SequencePtr busCopy = helper.CreateBounceBusTrackSequenceOfSelectedClips({c1}, bus);
    ASSERT_TRUE(busCopy);
    EXPECT_EQ(busCopy->GetAudioTrackGroup()->GetNumAudioClipTracks(), 0);

    const SequencePtr trackCopy = helper.CreateExportTrackSequenceOfSelectedClips({c1}, a);
    ASSERT_TRUE(trackCopy);
    EXPECT_EQ(trackCopy->GetAudioTrackGroup()->GetNumAudioClipTracks(), 0);
    EXPECT_FALSE(c1->IsSelected());

    // Whole copies keep what reaches their track.
    EXPECT_EQ(StartsOf(helper.CreateBounceBusTrackSequence(bus), b), std::vector<int64_t>{200});
    EXPECT_EQ(StartsOf(helper.CreateBounceMasterTrackSequence(), c), std::vector<int64_t>{500});
    EXPECT_EQ(StartsOf(helper.CreateExportTrackSequence(c), c), std::vector<int64_t>{500});
    EXPECT_FALSE(app::BounceToTrackHelper(nullptr).CreateBounceMasterTrackSequence());
}

TEST_F(BounceToTrackHelperTest, TheRangeBuilderKeepsSelectedClipsThatTouchItsEnds)
{
    for (const ClipPtr& clip : {a1, a2, b1, c1})
        clip->Select(true);
    // [100, 500]: a1 ends at 100 and c1 starts at 500, both kept; b1 and a2 inside.
    const SequencePtr copy = app::BounceToTrackHelper(sequence).CreateSelectedClipsInTimeRangeSequence(
        {a1, a2, b1, c1}, 100, 500);
    ASSERT_TRUE(copy);
    EXPECT_EQ(StartsOf(copy, a), (std::vector<int64_t>{0, 300}));
    EXPECT_EQ(StartsOf(copy, c), std::vector<int64_t>{500});
    const auto master = copy->GetAudioTrackGroup()->GetMasterTrack();
    for (const TrackPtr& track : {a, b, c})
        EXPECT_EQ(copy->GetAudioTrackGroup()->GetAudioTrackFromID(track->GetID())->GetOutputTrackID(), master->GetID());

    // A listed clip that is not selected, or one outside the range, goes; so does its track.
    b1->Select(false);
    const SequencePtr narrow =
        app::BounceToTrackHelper(sequence).CreateSelectedClipsInTimeRangeSequence({a1, a2, b1}, 101, 499);
    ASSERT_TRUE(narrow);
    EXPECT_EQ(StartsOf(narrow, a), std::vector<int64_t>{300}) << "a1 ends before the range";
    EXPECT_EQ(StartsOf(narrow, b), std::vector<int64_t>{-1});
}

TEST_F(BounceToTrackHelperTest, TheClipBuildersGiveAMasterThatPassesTheMixUnchanged)
{
    const auto master = sequence->GetAudioTrackGroup()->GetMasterTrack();
    auto effect = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify");
    master->GetAudioHvCompRack()->SetSlotInfo(0, {hbe::AudioHvComp::Create(effect)});
    master->SetMute(true);
    a1->Select(true);
    const app::BounceToTrackHelper helper(sequence);
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge ? "merge" : "mixdown");
        for (const SequencePtr& copy :
             {helper.CreateSelectedClipsSequence({a1}, merge), helper.CreateSelectedClipsInTimeRangeSequence({a1}, 0, 100)}) {
            ASSERT_TRUE(copy);
            const auto neutral = copy->GetAudioTrackGroup()->GetMasterTrack();
            EXPECT_TRUE(neutral->GetAudioHvCompRack()->Empty());
            EXPECT_TRUE(neutral->GetFaderComp()->GetBypass());
            EXPECT_TRUE(neutral->GetEQComp()->GetBypass());
            EXPECT_TRUE(neutral->GetMuteComp()->GetBypass());
            EXPECT_FALSE(neutral->IsMuting());
        }
    }
    // The source's master is untouched.
    EXPECT_FALSE(master->GetAudioHvCompRack()->Empty());
    EXPECT_FALSE(master->GetFaderComp()->GetBypass());
    EXPECT_TRUE(master->IsMuting());
}

} // namespace
