/*
 * Checks the order in which app::MultiUndoer announces posts, undos and redos, and also its
 * set-up, the lifetime of its signals and the usage events it logs. Actions write "do" and "undo"
 * lines into a Journal; where slots write into the same one, comparing the whole journal checks
 * the order and that nothing extra happened. The fixture serves the notification tests, and the
 * others build their own undoer.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingUsageLogger.h"
#include "Undo/MultiUndoer.h"
#include "Undo/UndoSignals.h"
#include "UndoTestActions.h"
#include "zvundo/MultiUndoerHooks.h"

namespace {

using undoapptest::EditAction;
using undoapptest::Journal;
using undoapptest::SafeEditAction;

// An undoer whose three notifications write into one journal, beside what the actions write.
class MultiUndoerNotifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        undoer_ = new app::MultiUndoer(1000);
        // The suffix appears only if the action has already been performed, so the expected
        // "before post Paste" without it shows that the announcement comes first.
        connections_.emplace_back(undoer_->GetJustBeforePostSignal().connect([this](boost::intrusive_ptr<zvundo::Action> a) {
            journal_.push_back("before post " + Name(a) + (a->IsDone() ? " (done)" : ""));
        }));
        connections_.emplace_back(undoer_->GetBeforeUndoRedoSignal().connect(
            [this](boost::intrusive_ptr<zvundo::Action> a, bool redo) {
                journal_.push_back(std::string(redo ? "before redo " : "before undo ") + Name(a));
            }));
        connections_.emplace_back(undoer_->GetItemsChangedSignal().connect([this] { journal_.push_back("changed"); }));
    }

    static std::string Name(const boost::intrusive_ptr<zvundo::Action>& a) { return zvcore::UTF16to8(a->GetActionString()); }

    Journal journal_;
    boost::intrusive_ptr<app::MultiUndoer> undoer_;
    // Declared last and so destroyed first: the slots, which capture this, are disconnected before
    // the undoer goes, and the journal they and the actions write to goes last.
    std::vector<boost::signals2::scoped_connection> connections_;
};

TEST_F(MultiUndoerNotifications, PostUndoAndRedoNotifyInOrder)
{
    ASSERT_TRUE(undoer_->PostAction(new EditAction(journal_, u"Paste")));
    // The post is announced before the action is performed; performing it counts as a redo.
    EXPECT_EQ(journal_, (Journal{"before post Paste", "before redo Paste", "do Paste", "changed"}));

    journal_.clear();
    ASSERT_TRUE(undoer_->Undo());
    EXPECT_EQ(journal_, (Journal{"before undo Paste", "undo Paste", "changed"}));

    journal_.clear();
    ASSERT_TRUE(undoer_->Redo());
    EXPECT_EQ(journal_, (Journal{"before redo Paste", "do Paste", "changed"}));
}

// The throw comes from performing the action, so "do Broken" is missing from the journal.
// "changed" must still arrive, and the failed action must not stay in the history.
TEST_F(MultiUndoerNotifications, FailedPostStillEndsTheChange)
{
    boost::intrusive_ptr<EditAction> failing = new EditAction(journal_, u"Broken");
    failing->failRedo = true;
    EXPECT_THROW(undoer_->PostAction(failing), std::runtime_error);
    // Documents rely on the end notification to let playback go on again.
    EXPECT_EQ(journal_, (Journal{"before post Broken", "before redo Broken", "changed"}));
    EXPECT_TRUE(undoer_->empty());
}

TEST(MultiUndoer, SetsUpTheLibraryHistory)
{
    boost::intrusive_ptr<app::MultiUndoer> undoer = new app::MultiUndoer(1000);
    EXPECT_EQ(undoer->GetMaxLevels(), 1000);
    EXPECT_TRUE(undoer->GetDeepRestoreState());
    EXPECT_NE(undoer->GetHooks(), nullptr);
}

TEST(MultiUndoer, ConnectionsMayOutliveTheUndoer)
{
    // Declared outside the block because both the action and the slot refer to it. Leaving the
    // block drops the undoer, and its signal with it, which is why changed then reports no
    // connection.
    Journal journal;
    boost::signals2::scoped_connection changed;
    {
        boost::intrusive_ptr<app::MultiUndoer> undoer = new app::MultiUndoer(1000);
        changed = undoer->GetItemsChangedSignal().connect([&journal] { journal.push_back("changed"); });
        undoer->PostAction(new EditAction(journal, u"Cut"));
    }
    EXPECT_FALSE(changed.connected());
    EXPECT_EQ(journal, (Journal{"do Cut", "changed"}));
}

TEST(MultiUndoerUsageLogging, EachPostLogsTheActionName)
{
    hvtest::InstalledUsageLogger logger;
    Journal journal;
    boost::intrusive_ptr<app::MultiUndoer> undoer = new app::MultiUndoer(1000);
    undoer->PostAction(new EditAction(journal, u"Fade In"));
    undoer->PostAction(new SafeEditAction(journal, u"Marker \u00e9dit\u00e9"));
    undoer->Undo();
    undoer->Redo();

    // Undo and redo log nothing; the name is sent as UTF-8.
    using Event = hvtest::RecordingUsageLogger::Event;
    // Four operations give two events, one per post. The literal is split after \xa9 because a hex
    // escape takes in every hex digit that follows, and the d of "dit" is one.
    EXPECT_EQ(logger->events, (std::vector<Event>{{"Action", "", "Fade In", ""},
                                                  {"Action", "", "Marker \xc3\xa9" "dit\xc3\xa9", ""}}));
}

TEST(MultiUndoerUsageLogging, WithoutALoggerNothingFails)
{
    zvcore::config::UsageLogger::Set(nullptr);
    Journal journal;
    boost::intrusive_ptr<app::MultiUndoer> undoer = new app::MultiUndoer(1000);
    EXPECT_TRUE(undoer->PostAction(new EditAction(journal, u"Delete")));
    EXPECT_TRUE(undoer->Undo());
    EXPECT_TRUE(undoer->Redo());
    // No slot is connected here, so the journal holds just the actions' own lines, without
    // "changed".
    EXPECT_EQ(journal, (Journal{"do Delete", "undo Delete", "do Delete"}));
}

} // namespace
