// Grouping and ungrouping the selected clips of a session: which groups come and go, the names
// and hues of new groups, and undo putting memberships and selections back.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioClipTrack.h"

namespace {

using GroupPtr = boost::intrusive_ptr<app::ClipGroup>;
using ClipPtr = app::MultitrackDocument::ClipPtr;

// Six clips lie on track 1 with a gap after each, so no two touch or overlap. Tests name clips by
// their index, and the helpers turn indexes into selections and into sets that can be compared.
class ClipGrouping : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clip i runs from i * 2000 to i * 2000 + 1000, so clip 3 covers 6000 to 7000 and the next
        // one starts at 8000.
        for (int i = 0; i < 6; ++i)
            clips_.push_back(session_.Add(i * 2000, i * 2000 + 1000, session_.track1));
    }
    // Lets go of the history, whose restorers hold the session.
    void TearDown() override { document_->SetDocumentReadyForClose(); }
    // Replaces the whole selection in the order given. The order matters to commands that act on
    // the focus clip, since the first index listed becomes the focus.
    void Select(std::initializer_list<int> which)
    {
        std::vector<ClipPtr> list;
        for (int i : which)
            list.push_back(clips_[i]);
        document_->GetClipSelectionManager()->ReplaceSelection(list, true);
    }
    std::vector<GroupPtr> Groups() const { return document_->GetClipGroupManager()->GetSelection(); }
    // The lookup hands the group back through its second argument, which starts out null. Tests
    // ask only about clips they have just grouped, so they use the result without a null check.
    GroupPtr GroupOf(int i) const
    {
        GroupPtr group;
        document_->GetGroupFromClip(clips_[i], group);
        return group;
    }
    // Collects raw pointers into a set, so the order of clips inside the group does not affect a
    // comparison with ClipsAt. The pointers stay valid because clips_ holds a reference to each
    // clip.
    std::set<const hbe::Clip*> Members(const GroupPtr& group) const
    {
        std::set<const hbe::Clip*> set;
        for (const ClipPtr& clip : group->GetClips())
            set.insert(clip.get());
        return set;
    }
    std::set<const hbe::Clip*> ClipsAt(std::initializer_list<int> which) const
    {
        std::set<const hbe::Clip*> set;
        for (int i : which)
            set.insert(clips_[i].get());
        return set;
    }
    // Tests take this count just before a command and compare it afterwards, to see whether the
    // command posted one entry or none.
    size_t HistorySize() const { return document_->GetUndoer()->size(); }

    // Must be declared before session_, which is built from this document's sequence; members are
    // initialised in the order of their declaration.
    sessiontest::SessionPtr document_ = sessiontest::NewSession(48000);
    edtest::Session session_{document_->GetMultitrackSequence()};
    std::vector<ClipPtr> clips_;
};

TEST_F(ClipGrouping, NewGroupsAndTogglesFollowTheSelection)
{
    Select({0});
    document_->GroupSelectedClips();
    EXPECT_TRUE(Groups().empty()) << "one clip makes no group";

    Select({0, 1});
    document_->GroupSelectedClips();
    ASSERT_EQ(Groups().size(), 1u);
    const GroupPtr g = Groups().front();
    EXPECT_EQ(g->GetName(), u"Group 1");
    EXPECT_DOUBLE_EQ(g->GetHue(), 246.0);
    EXPECT_EQ(Members(g), ClipsAt({0, 1}));
    // Grouping leaves the selection as it was, order included. The later toggle relies on this.
    EXPECT_EQ(document_->GetClipSelectionManager()->GetSelection(), (std::vector<ClipPtr>{clips_[0], clips_[1]}));
    EXPECT_TRUE(document_->AreSelectedClipsGrouped());

    // All of a group plus one: the group dissolves and the new one carries on its name and hue.
    Select({0, 1, 2});
    // Clip 2 is in no group yet, so the selection as a whole does not count as grouped, although
    // clips 0 and 1 are.
    EXPECT_FALSE(document_->AreSelectedClipsGrouped());
    EXPECT_TRUE(document_->IsAnySelectedClipGrouped());
    document_->GroupSelectedClips();
    ASSERT_EQ(Groups().size(), 1u);
    // The merged group is a new object even though it looks like the old one. Comparing pointers
    // is the only way to tell them apart here, since name and hue are equal.
    EXPECT_NE(Groups().front(), g);
    EXPECT_EQ(Groups().front()->GetName(), u"Group 1");
    EXPECT_DOUBLE_EQ(Groups().front()->GetHue(), 246.0);
    EXPECT_EQ(document_->GetNewGroupName(), u"Group 2") << "the counter did not advance";

    // Exactly one group selected: the command toggles it away.
    document_->GroupSelectedClips();
    // No new Select was needed: clips 0, 1 and 2 were still selected, so the same command found
    // exactly one whole group.
    EXPECT_TRUE(Groups().empty());

    // Undo brings back the group of three, then the group of two.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    ASSERT_EQ(Groups().size(), 1u);
    EXPECT_EQ(Members(Groups().front()), ClipsAt({0, 1, 2}));
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    ASSERT_EQ(Groups().size(), 1u);
    // Undo puts the very same group object back rather than an equal copy, so pointers held from
    // before the change are valid again.
    EXPECT_EQ(Groups().front(), g);
    EXPECT_EQ(Members(g), ClipsAt({0, 1}));
}

TEST_F(ClipGrouping, PartsOfGroupsLeaveAndTheRestStays)
{
    Select({0, 1, 2, 3});
    document_->GroupSelectedClips();
    const GroupPtr four = Groups().front();

    // One of four plus an ungrouped clip: the old group keeps three, the new one gets a new name.
    Select({3, 4});
    document_->GroupSelectedClips();
    ASSERT_EQ(Groups().size(), 2u);
    EXPECT_EQ(Members(four), ClipsAt({0, 1, 2}));
    // Only clip 3 of the old group was selected, so that group lives on and keeps its name. The
    // new group therefore takes the next number instead of inheriting one.
    EXPECT_EQ(GroupOf(4)->GetName(), u"Group 2");

    // Ungrouping two of a group of five leaves three.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    // The two undos take back the split and then the first grouping, so the next part starts with
    // no groups.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    Select({0, 1, 2, 3, 4});
    document_->GroupSelectedClips();
    const GroupPtr five = Groups().front();
    Select({1, 3});
    // Taken after Select, so that only the ungroup command can account for the difference.
    const size_t before = HistorySize();
    document_->UngroupSelectedClips();
    // Two clips leave the group in one command, and that makes a single history entry.
    EXPECT_EQ(HistorySize(), before + 1);
    EXPECT_EQ(Members(five), ClipsAt({0, 2, 4}));
    EXPECT_EQ(document_->GetClipSelectionManager()->GetSelection(), (std::vector<ClipPtr>{clips_[1], clips_[3]}));
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(Members(five), ClipsAt({0, 1, 2, 3, 4}));

    // Nothing grouped among the selection: no entry.
    Select({5});
    const size_t entries = HistorySize();
    document_->UngroupSelectedClips();
    EXPECT_EQ(HistorySize(), entries);
}

TEST_F(ClipGrouping, FocusClipLeavesOrTheGroupDissolves)
{
    Select({0, 1, 2});
    document_->GroupSelectedClips();
    const GroupPtr three = Groups().front();
    // Clip 1 is listed first and so has the focus. Clip 0 is selected and in the same group, yet
    // it has to stay a member.
    Select({1, 0});
    document_->RemoveFocusClipFromGroup();
    EXPECT_EQ(Members(three), ClipsAt({0, 2}));
    // The command also narrows the selection to the clip that left.
    EXPECT_EQ(document_->GetClipSelectionManager()->GetSelection(), (std::vector<ClipPtr>{clips_[1]}));

    // The group now holds clips 0 and 2. Taking clip 2 out would leave a group of one, so the
    // whole group goes.
    Select({2});
    document_->RemoveFocusClipFromGroup();
    EXPECT_TRUE(Groups().empty()) << "a group of two dissolves";

    // The first undo restores the group of 0 and 2, the second puts clip 1 back into it.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(Members(three), ClipsAt({0, 1, 2}));
}

TEST_F(ClipGrouping, RenamesAndRecoloursPostAndSignal)
{
    Select({0, 1});
    document_->GroupSelectedClips();
    const GroupPtr g = Groups().front();
    std::vector<ClipPtr> heard;
    // Declared after the vector and the group its slot refers to, so it disconnects before they
    // are destroyed, and TearDown can no longer reach the slot.
    boost::signals2::scoped_connection c = document_->GetGroupChangedSignal().connect(
        [&](GroupPtr group, ClipPtr clip) {
            EXPECT_EQ(group, g);
            heard.push_back(clip);
        });
    const size_t before = HistorySize();
    document_->ChangeGroupName(g, g->GetName());
    EXPECT_EQ(HistorySize(), before + 1) << "the same name still posts";
    document_->ChangeGroupName(g, u"Drums");
    // The caller passes the hue to return to as well as the new one: undo goes back to 246.
    document_->PostGroupColorAction(g, 246.0, 10.0);
    EXPECT_EQ(g->GetName(), u"Drums");
    EXPECT_DOUBLE_EQ(g->GetHue(), 10.0);
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_DOUBLE_EQ(g->GetHue(), 246.0);
    // Two renames, one recolour and one undo make four changes. The lower bound allows a change to
    // signal more than once.
    EXPECT_GE(heard.size(), 4u);
    heard.clear();
    document_->NotifyAllGroups();
    // The one group gives one signal, and its clip is null because no single clip is concerned.
    EXPECT_EQ(heard, std::vector<ClipPtr>{nullptr});
}

TEST_F(ClipGrouping, OpenedGroupsSetTheNextNumberAndHue)
{
    auto manager = document_->GetClipGroupManager();
    struct Named {
        const char16_t* name;
        double hue;
    };
    // Only the prefix followed by a whole number that fits counts.
    const Named named[] = {{u"Group 3", 100.0}, {u"Group 7", 200.0}, {u"Drums", 50.0},
                           {u"Group 99999999999", 10.0}, {u"Group 9x", 20.0}, {u"Group ", 30.0}};
    // These groups go straight into the manager without the group command, so the document has to
    // learn the numbers in use from their names.
    for (const Named& n : named) {
        GroupPtr group(new app::ClipGroup);
        group->SetName(n.name);
        group->SetHue(n.hue);
        manager->SelectItem(group, false);
    }
    document_->InitClipGroupPostfix();
    // Of the names only 3 and 7 count, and the highest plus one is 8. The others have no prefix,
    // no digits, trailing text or a number that is too large.
    EXPECT_EQ(document_->GetNewGroupName(), u"Group 8");
    // 40 degrees below group 7's hue.
    EXPECT_DOUBLE_EQ(document_->GetNewGroupHue(), 160.0);

    // Every group reports its changes through the session.
    int heard = 0;
    boost::signals2::scoped_connection c =
        document_->GetGroupChangedSignal().connect([&](GroupPtr, ClipPtr) { ++heard; });
    // A group that was put in by hand must also reach the document's signal, and only once per
    // change.
    manager->GetSelection().back()->SetName(u"x");
    EXPECT_EQ(heard, 1);

    auto empty = sessiontest::NewSession(48000);
    empty->InitClipGroupPostfix();
    EXPECT_EQ(empty->GetNewGroupName(), u"Group 1");
    // 308 + 40 = 348 lies in the band past 345 and skips on to 28.
    EXPECT_DOUBLE_EQ(empty->GetNewGroupHue(), 332.0);
}

TEST_F(ClipGrouping, RemovingATrackTakesItsClipsOutOfTheirGroups)
{
    auto other = session_.Add(0, 1000, session_.track2);
    auto another = session_.Add(2000, 3000, session_.track2);
    // The first group spans both tracks with two clips on track 1; the second has one clip on each
    // track.
    document_->GetClipSelectionManager()->ReplaceSelection({clips_[0], clips_[1], other}, true);
    document_->GroupSelectedClips();
    document_->GetClipSelectionManager()->ReplaceSelection({clips_[2], another}, true);
    document_->GroupSelectedClips();
    const GroupPtr stays = GroupOf(0);
    const GroupPtr goes = GroupOf(2);
    // Without track 2 the first group still has clips 0 and 1, while the second is down to clip 2
    // alone and dissolves.
    document_->RemoveAudioClipTrack(session_.track2);
    ASSERT_EQ(Groups().size(), 1u);
    EXPECT_EQ(Groups().front(), stays);
    EXPECT_EQ(Members(stays), ClipsAt({0, 1}));
    // One undo restores the track's removal and both memberships together, including the group
    // that had dissolved.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(Groups().size(), 2u);
    EXPECT_TRUE(stays->HasClip(other));
    EXPECT_TRUE(goes->HasClip(another));
}

} // namespace
