// Clip groups, names and hues through the sequence editor, posted on a playing session's history:
// each undo gives every object its own earlier value, and none of them stops the player.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeAction.h"
#include "Undo/UndoSignals.h"
#include "zvplayer/Player.h"
#include "zvundo/Action.h"

namespace {

using zvplayer::Player;
using GroupPtr = boost::intrusive_ptr<app::ClipGroup>;
using Editor = app::MultitrackSequenceEditor;

// Runs the editor's actions through a real document's undoer while a player is in the playing
// state. A signal handler notes the player's state around each step, so an action that stopped
// playback would show up in the notes.
class ClipOrganisation : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::Transport::Get().SetPlayer(player_, nullptr);
        document_->Activate();
        // Set before the handler is connected, so that each noted state tells what became of a
        // player that was already playing.
        player_->SetState(Player::kState_Playing);
        // Heard just before each action runs, after the document's own handler.
        before_ = document_->GetUndoer()->GetBeforeUndoRedoSignal().connect(
            [this](boost::intrusive_ptr<zvundo::Action>, bool) { during_.push_back(player_->GetState()); });
    }
    void TearDown() override
    {
        // The handler captures the fixture and its connection is a plain one that does not cut
        // itself, so it is disconnected by hand first. The transport is shared by the whole
        // process and must give up this player before the next test.
        before_.disconnect();
        document_->Deactivate();
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
    // A failed ASSERT inside this helper and the two below returns from the helper only; the test
    // is marked as failed but its body runs on.
    void Post(const Editor::ActionPtr& action) { ASSERT_TRUE(document_->GetUndoer()->PostAction(action)); }
    void Undo() { ASSERT_TRUE(document_->GetUndoer()->Undo()); }
    void Redo() { ASSERT_TRUE(document_->GetUndoer()->Redo()); }

    // The group is made but not handed to a manager, so a test that needs it there has to select
    // it itself.
    static GroupPtr Group(const char16_t* name, double hue)
    {
        GroupPtr group(new app::ClipGroup);
        group->SetName(name);
        group->SetHue(hue);
        return group;
    }

    // Members are initialised in the order of their declaration, and the later ones use the
    // earlier: the session wraps the document's sequence, the editor takes the session's, and the
    // clips need its tracks. Reordering these lines would use members before they exist.
    sessiontest::SessionPtr document_ = sessiontest::NewSession(48000);
    edtest::Session session_{document_->GetMultitrackSequence()};
    boost::intrusive_ptr<Editor> editor_ = Editor::Create(session_.sequence);
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> a_ = session_.Add(0, 1000, session_.track1);
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> b_ = session_.Add(2000, 3000, session_.track1);
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> c_ = session_.Add(0, 1000, session_.track2);
    boost::intrusive_ptr<Player> player_ = Player::Create();
    // One entry for each action about to run, be it posted, undone or redone.
    std::vector<Player::State> during_;
    boost::signals2::connection before_;
};

TEST_F(ClipOrganisation, EveryActionIsTypedFlaggedAndPlaysOn)
{
    auto manager = document_->GetClipGroupManager();
    GroupPtr held = Group(u"held", 10.0);
    // Selecting a group is how it comes to be held by the manager, and the ungroup row needs one
    // that is there.
    manager->SelectItem(held, false);
    struct Row {
        const char* what;
        Editor::ActionPtr action;
        std::u16string name;
        bool mergeable;
    };
    // All the actions are built here before the first is posted, so none of them can rely on what
    // an earlier row did. The remove row takes out a clip that was never put in the group and must
    // still give a valid action.
    const Row rows[] = {
        {"group", editor_->CreateGroupClipsAction(manager, Group(u"new", 0.0)), u"Group Clips", false},
        {"ungroup", editor_->CreateUngroupClipsAction(manager, held), u"Ungroup Clips", false},
        {"add to group", editor_->CreateAddClipToGroupAction(held, a_), u"Add Clip To Group", false},
        {"remove from group", editor_->CreateRemoveClipFromGroupAction(held, b_), u"Remove Clip From Group", false},
        {"clip name", editor_->CreateSetClipNameAction(a_, u"Take 2"), u"Rename Clip to \"Take 2\"", false},
        {"group name", editor_->CreateSetGroupNameAction(held, u"Drums"), u"Rename Group to \"Drums\"", false},
        {"track name", editor_->CreateSetTrackNameAction(session_.track1, u"Vox"), u"Rename Track to \"Vox\"", false},
        {"clip hues", editor_->CreateSetClipsHueAction({a_, b_}, 30.0), u"Set Clip(s) Color", false},
        {"group hue", editor_->CreateSetGroupHueAction(held, 10.0, 20.0), u"Set Group Color", true},
        {"track hue", editor_->CreateSetTrackHueAction(session_.track1, 50.0), u"Set Track Color", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(row.action);
        EXPECT_EQ(row.action->GetActionType(), u"M;Open");
        EXPECT_EQ(row.action->GetActionString(), row.name);
        EXPECT_TRUE(row.action->IsUndoable());
        // Only the group's hue may merge with a neighbour in the history. It is also the one
        // action here that is given both the old and the new value.
        EXPECT_EQ(row.action->IsMergeable(), row.mergeable);
        EXPECT_TRUE(app::IsPlaybackSafe(row.action));
        // Emptied for each row, so that exactly three entries must follow: one each for the post,
        // the undo and the redo. The row ends redone, and the next one starts from there.
        during_.clear();
        Post(row.action);
        Undo();
        Redo();
        ASSERT_EQ(during_.size(), 3u);
        for (Player::State state : during_)
            EXPECT_EQ(state, Player::kState_Playing);
    }
    EXPECT_EQ(player_->GetState(), Player::kState_Playing);
}

TEST_F(ClipOrganisation, HuesUndoToEachObjectsOwnValue)
{
    a_->SetHue(10.0);
    b_->SetHue(200.0);
    c_->SetHue(-1.0);
    // One action covers three clips with three different hues, so it has to remember an old value
    // for each clip; a single shared one would give 10 to all of them on Undo.
    Post(editor_->CreateSetClipsHueAction({a_, b_, c_}, 120.0));
    EXPECT_EQ(a_->GetHue(), 120.0);
    EXPECT_EQ(c_->GetHue(), 120.0);
    Undo();
    EXPECT_EQ(a_->GetHue(), 10.0);
    EXPECT_EQ(b_->GetHue(), 200.0);
    EXPECT_EQ(c_->GetHue(), -1.0) << "the mark of a finished recording comes back as it was";
    Redo();
    for (const auto& clip : {a_, b_, c_})
        EXPECT_EQ(clip->GetHue(), 120.0);

    // The group's hues are the caller's, whatever the group shows when the action is built.
    GroupPtr group = Group(u"g", 65.0);
    // The group shows 65 but the action is told that 40 was the old hue, and Undo must go to 40. A
    // caller that has already changed the group for a preview has to pass the hue from before it.
    Post(editor_->CreateSetGroupHueAction(group, 40.0, 80.0));
    EXPECT_EQ(group->GetHue(), 80.0);
    Undo();
    EXPECT_EQ(group->GetHue(), 40.0);

    // Out of the circle is stored as given.
    session_.track2->SetHue(33.5);
    // The value is not wrapped to 725 - 720 = 5, and Undo still returns to 33.5.
    Post(editor_->CreateSetTrackHueAction(session_.track2, 725.0));
    EXPECT_EQ(session_.track2->GetHue(), 725.0);
    Undo();
    EXPECT_EQ(session_.track2->GetHue(), 33.5);
}

TEST_F(ClipOrganisation, RenamesUndoToTheOldName)
{
    a_->SetName(u"Take 1");
    GroupPtr group = Group(u"Drums", 0.0);
    session_.track1->SetName(u"Lead");

    auto track = editor_->CreateSetTrackNameAction(session_.track1, u"");
    EXPECT_EQ(track->GetActionString(), u"Rename Track to \"\"");
    Post(track);
    EXPECT_EQ(session_.track1->GetName(), u"") << "an empty name is allowed";
    Post(editor_->CreateSetClipNameAction(a_, u"Take 2"));
    Post(editor_->CreateSetGroupNameAction(group, u"Perc"));
    EXPECT_EQ(a_->GetName(), u"Take 2");
    EXPECT_EQ(group->GetName(), u"Perc");
    // The undos run against the order of posting: group, clip, then track. Each takes back one
    // name only, so the three renames have not been merged.
    Undo();
    EXPECT_EQ(group->GetName(), u"Drums");
    Undo();
    EXPECT_EQ(a_->GetName(), u"Take 1");
    Undo();
    EXPECT_EQ(session_.track1->GetName(), u"Lead");
}

TEST_F(ClipOrganisation, GroupingComesAndGoesWithoutTouchingTheOtherGroups)
{
    auto manager = document_->GetClipGroupManager();
    GroupPtr first = Group(u"1", 0.0), second = Group(u"2", 0.0), made = Group(u"3", 0.0);
    manager->SelectItem(first, false);
    manager->SelectItem(second, false);
    // A copy of the manager's list before the change, used to compare the order of the groups as
    // well as their presence.
    const auto others = manager->GetSelection();
    // Gives the list without one group, worked out on a copy so that the manager is not changed.
    // Comparing with it leaves open where a group that comes in, or comes back, is placed among
    // the others.
    const auto without = [&](const GroupPtr& group) {
        auto held = manager->GetSelection();
        std::erase(held, group);
        return held;
    };

    Post(editor_->CreateGroupClipsAction(manager, made));
    EXPECT_TRUE(manager->IsSelected(made));
    EXPECT_EQ(without(made), others) << "the other groups keep their order";
    Undo();
    EXPECT_FALSE(manager->IsSelected(made));
    // With the new group gone again nothing needs to be left out, so the whole list must match,
    // order included.
    EXPECT_EQ(manager->GetSelection(), others);
    Redo();
    EXPECT_TRUE(manager->IsSelected(made));
    EXPECT_EQ(without(made), others);

    // Ungrouping, the mirror.
    const auto rest = without(first);
    Post(editor_->CreateUngroupClipsAction(manager, first));
    EXPECT_FALSE(manager->IsSelected(first));
    EXPECT_EQ(manager->GetSelection(), rest);
    Undo();
    EXPECT_TRUE(manager->IsSelected(first));
    EXPECT_EQ(without(first), rest);
    Redo();
    EXPECT_EQ(manager->GetSelection(), rest);
}

TEST_F(ClipOrganisation, MembershipUndoesAndTellsTheGroupEachTime)
{
    GroupPtr group = Group(u"g", 0.0);
    // Added before the callback is set, so this membership is not counted below.
    group->AddClip(b_);
    int calls = 0;
    group->SetGroupChangedFxn([&](GroupPtr, app::ClipGroup::ClipPtr) { ++calls; });

    Post(editor_->CreateAddClipToGroupAction(group, a_));
    EXPECT_TRUE(group->HasClip(a_));
    Undo();
    EXPECT_FALSE(group->HasClip(a_));
    Post(editor_->CreateRemoveClipFromGroupAction(group, b_));
    EXPECT_FALSE(group->HasClip(b_));
    Undo();
    EXPECT_TRUE(group->HasClip(b_));
    // Four changes, four calls: the addition, its undo, the removal and its undo. Undo must tell
    // the group's listener just as the first run does.
    EXPECT_EQ(calls, 4);
}

} // namespace
