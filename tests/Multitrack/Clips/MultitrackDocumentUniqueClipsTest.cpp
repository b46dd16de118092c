// Clones of clips take their sources' crossfades and groups; a clip swapped for its unique copy
// is one undo entry that keeps its group and selects the copy.

#include <gtest/gtest.h>

#include "MultitrackDocumentTestAccess.h"
#include "SessionTestSupport.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/MultitrackSequence.h"

namespace {

using namespace sessiontest;
using app::MultitrackDocumentTestAccess;
using GroupPtr = app::MultitrackDocument::GroupPtr;
using BaseClipPtr = app::MultitrackDocument::ClipPtr;

// Gives each test a session with one track, on which clips are placed, cloned and handed to the
// session call under test. Clones are made with no knowledge of each other, so the tests pass
// source and clone together and check that links between sources become links between clones. The
// group tests rely on what the helper leaves behind: groups that are filled, named and selected.
// The last test swaps a clip for its clone and then undoes it, comparing track, group and
// selection on both sides.
class MultitrackDocumentUniqueClips : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = NewSession(20 * 48000, u"Clones.hvsx");
        track = AddTrack(session);
    }
    void TearDown() override { session->SetDocumentReadyForClose(); }

    ClipPtr Clip(int64_t start, int64_t end) { return AddClip(session, track, start, end); }
    static ClipPtr CloneOf(const ClipPtr& clip)
    {
        // The clone comes back under a more general type, so it is cast to the type that has the
        // crossfade setters and getters; a clone of another kind would give null here.
        return boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip->Clone(true));
    }
    GroupPtr Group(const app::MultitrackDocument::ClipList& clips, const std::u16string& name)
    {
        const GroupPtr group(new app::ClipGroup);
        group->AddClips(clips);
        group->SetName(name);
        // Each group is added to the group selection and not put in its place: two calls leave two
        // selected groups, which the regrouping test counts.
        session->GetClipGroupManager()->SelectItem(group, false);
        return group;
    }

    SessionPtr session;
    TrackPtr track;
};

TEST_F(MultitrackDocumentUniqueClips, ClonesOfACrossfadedPairAreCrossfadedWithEachOther)
{
    const ClipPtr a = Clip(0, 1000);
    // The clips overlap over [800, 1000), 200 samples, the same 200 that both fades below start
    // with.
    const ClipPtr b = Clip(800, 2000);
    // The two sets differ in their fifth and sixth values, so a copy that mixed up fade-in and
    // fade-out would fail the comparison.
    const hbe::FadeParams in{200, 0, false, false, 1, 0.5f, false};
    const hbe::FadeParams out{200, 0, false, false, 2, 0.25f, false};
    a->SetTailCrossfadeClip(b);
    a->SetFadeOutParams(out);
    b->SetHeadCrossfadeClip(a);
    b->SetFadeInParams(in);

    const ClipPtr a2 = CloneOf(a);
    const ClipPtr b2 = CloneOf(b);
    // Both ends of the crossfade are in the map, so the link from a to b can be carried over as
    // one from a2 to b2.
    session->CopyCrossfadesToClones({{a, a2}, {b, b2}});
    EXPECT_EQ(a2->GetTailCrossfadeClip(), b2);
    EXPECT_EQ(b2->GetHeadCrossfadeClip(), a2);
    EXPECT_EQ(a2->GetFadeOutParams(), out);
    EXPECT_EQ(b2->GetFadeInParams(), in);

    // One side cloned alone: its link stays as the clone was made.
    const ClipPtr alone = CloneOf(a);
    // Read before the call, because the test asks only that the link does not change, whatever the
    // clone started with.
    const auto linked = alone->GetTailCrossfadeClip();
    session->CopyCrossfadesToClones({{a, alone}});
    EXPECT_EQ(alone->GetTailCrossfadeClip(), linked);
    EXPECT_NE(alone->GetTailCrossfadeClip(), b2);
}

TEST_F(MultitrackDocumentUniqueClips, ClonesOfTwoMembersOfAGroupMakeOneNewGroup)
{
    const ClipPtr a = Clip(0, 100), b = Clip(200, 300), c = Clip(400, 500), d = Clip(600, 700), e = Clip(800, 900);
    const GroupPtr first = Group({a, b, c}, u"Group 4");
    Group({d, e}, u"Group 5");
    // Has to run after the groups are named: with "Group 4" and "Group 5" present, the next name
    // given is "Group 6".
    session->InitClipGroupPostfix();
    const ClipPtr a2 = CloneOf(a), b2 = CloneOf(b), d2 = CloneOf(d);
    // The named pass runs first. The second regroups the same clones, and its new group must again
    // hold exactly two.
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        std::map<GroupPtr, GroupPtr> groups;
        MultitrackDocumentTestAccess::RegroupClonedClips(*session, {{a2, a}, {b2, b}, {d2, d}}, groups, named, named);
        ASSERT_EQ(groups.size(), 1u) << "one cloned member of the other group makes none";
        const GroupPtr made = groups.begin()->first;
        EXPECT_EQ(groups.begin()->second, first);
        EXPECT_EQ(made->GetClipCount(), 2u);
        EXPECT_TRUE(made->HasClip(a2) && made->HasClip(b2));
        EXPECT_EQ(made->GetName(), named ? u"Group 6" : u"");
        EXPECT_GE(made->GetHue(), 0.0);
        // The loop does not clear the clip selection between passes, so the second pass starts
        // with the three clips counted in the first.
        EXPECT_EQ(session->GetClipSelectionManager()->GetSelectionCount(), named ? 3u : 3u);
        EXPECT_EQ(session->GetClipGroupManager()->GetSelectionCount(), 2u) << "left to the caller to manage";
    }
    // Cleared first, so that a count of zero afterwards shows that an empty list selects nothing.
    session->GetClipSelectionManager()->DeselectAll();
    std::map<GroupPtr, GroupPtr> none;
    MultitrackDocumentTestAccess::RegroupClonedClips(*session, {}, none, true, true);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(session->GetClipSelectionManager()->GetSelectionCount(), 0u);
}

TEST_F(MultitrackDocumentUniqueClips, AUniqueCopyTakesTheClipsPlaceAsOneEntry)
{
    const ClipPtr clip = Clip(1000, 2000);
    const ClipPtr other = Clip(3000, 4000);
    const GroupPtr group = Group({clip, other}, u"Group 1");
    // The clip that stays is selected beforehand, so the swap has a different selection to replace
    // and undo has one to bring back.
    session->GetClipSelectionManager()->ReplaceSelection({other}, true);
    const ClipPtr unique = CloneOf(clip);

    session->ConvertToUniqueClip(nullptr, unique);
    session->ConvertToUniqueClip(clip, nullptr);
    EXPECT_EQ(session->GetMultitrackSequence()->TrackForClip(clip), track) << "a null clip changes nothing";

    session->ConvertToUniqueClip(clip, unique);
    const auto sequence = session->GetMultitrackSequence();
    EXPECT_FALSE(sequence->TrackForClip(clip));
    EXPECT_EQ(sequence->TrackForClip(unique), track);
    EXPECT_TRUE(group->HasClip(unique) && !group->HasClip(clip));
    ASSERT_EQ(session->GetClipSelectionManager()->GetSelectionCount(), 1u);
    EXPECT_EQ(session->GetClipSelectionManager()->GetSelection().front(), BaseClipPtr(unique));

    // A single undo must bring back track, group membership and selection together; had the swap
    // been posted as several entries, part of it would remain.
    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_EQ(sequence->TrackForClip(clip), track);
    EXPECT_FALSE(sequence->TrackForClip(unique));
    EXPECT_TRUE(group->HasClip(clip));
    ASSERT_EQ(session->GetClipSelectionManager()->GetSelectionCount(), 1u);
    EXPECT_EQ(session->GetClipSelectionManager()->GetSelection().front(), BaseClipPtr(other));
}

} // namespace
