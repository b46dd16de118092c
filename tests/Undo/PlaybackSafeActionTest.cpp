/*
 * Checks that an action's playback safety is judged from its own type, and that the playback-safe
 * wrappers hand on their constructor arguments and run their children. Both tests give their
 * actions a local Journal, which the actions hold by reference, so the journal is declared first
 * and outlives them. One test asks IsPlaybackSafe about a table of actions; the other runs a group
 * through a MultiUndoer and reads the order of calls back from the journal.
 */
#include <gtest/gtest.h>

#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeAction.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "UndoTestActions.h"
#include "zvundo/MultiAction.h"

namespace {

using undoapptest::EditAction;
using undoapptest::Journal;
using undoapptest::SafeEditAction;

class MarkerGroupAction : public app::PlaybackSafeMultiAction {
public:
    MarkerGroupAction() : PlaybackSafeMultiAction(u"Markers") {}
};

TEST(PlaybackSafeAction, SafetyIsTheActionsOwnTypeAlone)
{
    Journal journal;
    // These two groups hold children of the opposite kind, so an answer taken from the children
    // would fail both rows.
    boost::intrusive_ptr<app::PlaybackSafeMultiAction> safeOfUnsafe = new app::PlaybackSafeMultiAction(u"Batch");
    safeOfUnsafe->AddAction(new EditAction(journal, u"Paste"));
    boost::intrusive_ptr<zvundo::MultiAction> plainOfSafe = new zvundo::MultiAction(u"Batch");
    plainOfSafe->AddAction(new SafeEditAction(journal, u"Rename"));
    plainOfSafe->AddAction(new SafeEditAction(journal, u"Recolour"));

    struct Row {
        const char* what;
        boost::intrusive_ptr<zvundo::Action> action;
        bool safe;
    };
    const Row rows[] = {
        {"a library action", new EditAction(journal, u"Paste"), false},
        {"a playback-safe action", new SafeEditAction(journal, u"Rename"), true},
        {"a playback-safe multi-action holding an unsafe action", safeOfUnsafe, true},
        {"a library multi-action holding only safe actions", plainOfSafe, false},
        {"a class derived from the playback-safe multi-action", new MarkerGroupAction(), true},
        {"no action", nullptr, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(app::IsPlaybackSafe(row.action), row.safe) << row.what;
}

TEST(PlaybackSafeAction, WrappersPassTheirArgumentsAndChildrenRun)
{
    Journal journal;
    boost::intrusive_ptr<app::PlaybackSafeMultiAction> group = new app::PlaybackSafeMultiAction(u"Group");
    group->AddAction(new EditAction(journal, u"One"));
    group->AddAction(new SafeEditAction(journal, u"Two"));
    EXPECT_EQ(group->GetActionString(), u"Group");
    EXPECT_TRUE(group->IsUndoable());

    boost::intrusive_ptr<app::MultiUndoer> undoer = new app::MultiUndoer(1000);
    // Posting runs the children's redo, which is why the journal has "do" entries without a Redo
    // call here; undo then visits the children in reverse.
    ASSERT_TRUE(undoer->PostAction(group));
    ASSERT_TRUE(undoer->Undo());
    EXPECT_EQ(journal, (Journal{"do One", "do Two", "undo Two", "undo One"}));

    // The base bodies do nothing; the flags reach the library action unchanged.
    class Bare : public app::PlaybackSafeAction {
    public:
        // The flags differ so that swapping them would fail the checks below.
        Bare() : PlaybackSafeAction(false, true, u"Bare") {}
    };
    boost::intrusive_ptr<Bare> bare = new Bare();
    EXPECT_FALSE(bare->IsUndoable());
    EXPECT_TRUE(bare->IsMergeable());
    bare->Redo();
    EXPECT_TRUE(bare->IsDone());
}

} // namespace
