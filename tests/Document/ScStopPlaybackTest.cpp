/*
 * Checks a scope object that quiets the transport's player while it lives and puts it back when it
 * is destroyed. The tests set a state on the player, open a block holding the stopper, look at the
 * player inside the block and look again after it. Ordinary playback and input monitoring must
 * come back, while a recording is ended and stays ended. The remaining tests cover nesting, a
 * missing player or document, and the reference held on the document.
 */
#include <gtest/gtest.h>

#include "Document/ScStopPlayback.h"
#include "DocumentTestSupport.h"
#include "TestDocument.h"
#include "Transport/Transport.h"

namespace {

using zvplayer::Player;

// Binds a fresh player to the transport for one test and unbinds it afterwards.
class ScStopPlaybackTest : public ::testing::Test {
protected:
    // The stopper is never handed a player, so the one under test has to be bound to the transport
    // before a stopper is built.
    void SetUp() override { app::Transport::Get().SetPlayer(player_, nullptr); }
    void TearDown() override { app::Transport::Get().SetPlayer(nullptr, nullptr); }

    boost::intrusive_ptr<Player> player_ = Player::Create();
    doctest::ApplicationSettingsScope settings_;
    boost::intrusive_ptr<doctest::TestDocument> document_ = doctest::TestDocument::Create();
};

// There is no column for the state afterwards, because every row expects the player to return to
// what it was before.
struct PlayerRow {
    const char* what;
    Player::State before;
    bool monitoring;
    Player::State during;     // while the stopper lives
    bool monitoringDuring;
    bool willRestartDuring;
};

// Take the row that is playing with monitoring on: inside the block the player is paused with
// monitoring off, and after it both are back. A pending start is stopped instead and marked to
// restart, and at the end it is pending again with the mark cleared.
TEST_F(ScStopPlaybackTest, HoldsThePlayerAndRestoresIt)
{
    const PlayerRow rows[] = {
        {"playing: paused, then resumed", Player::kState_Playing, false, Player::kState_Paused, false, false},
        {"playing, monitoring: both restored", Player::kState_Playing, true, Player::kState_Paused, false, false},
        {"paused already: left alone", Player::kState_Paused, false, Player::kState_Paused, false, false},
        {"paused, monitoring: left alone", Player::kState_Paused, true, Player::kState_Paused, true, false},
        {"start pending: stopped for a restart", Player::kState_StartPending, false, Player::kState_Stopped, false, true},
        {"start pending, monitoring", Player::kState_StartPending, true, Player::kState_Stopped, true, true},
        {"idle: left alone", Player::kState_Stopped, false, Player::kState_Stopped, false, false},
        {"idle, monitoring: switched off and on", Player::kState_Stopped, true, Player::kState_Stopped, false, false},
    };
    for (const PlayerRow& row : rows) {
        SCOPED_TRACE(row.what);
        // All rows share one player, so state and monitoring are both set anew and nothing carries
        // over from the row before.
        player_->SetState(row.before);
        player_->SetInputMonitoring(row.monitoring);
        {
            // The inner braces matter: the restoring happens in the stopper's destructor, so the
            // checks of the restored state must come after the block.
            app::ScStopPlayback stopper(document_);
            EXPECT_EQ(player_->GetState(), row.during);
            EXPECT_EQ(player_->IsInputMonitoring(), row.monitoringDuring);
            EXPECT_EQ(player_->WillRestart(), row.willRestartDuring);
        }
        EXPECT_EQ(player_->GetState(), row.before);
        EXPECT_EQ(player_->IsInputMonitoring(), row.monitoring);
        EXPECT_FALSE(player_->WillRestart());
        // Stopping ordinary playback must not mark the document as a cancelled recording.
        EXPECT_FALSE(document_->GetRecordingCancelled());
    }
}

TEST_F(ScStopPlaybackTest, CancelsARecordingForGood)
{
    for (Player::State state : {Player::kState_Playing, Player::kState_Paused}) {
        SCOPED_TRACE(state);
        // The document is shared by both passes and the first leaves the flag set. Without this
        // reset the second pass would find it true whatever the stopper did.
        document_->SetRecordingCancelled(false);
        player_->SetState(state, true);
        player_->SetInputMonitoring(true);
        // Makes sure that the second argument of SetState really started a recording, since
        // otherwise the checks below would test ordinary playback.
        ASSERT_TRUE(player_->IsRecording());
        {
            app::ScStopPlayback stopper(document_);
            EXPECT_TRUE(document_->GetRecordingCancelled());
            EXPECT_TRUE(player_->IsStopped());
            EXPECT_FALSE(player_->IsRecording());
        }
        // Nothing is restarted, and monitoring was not the stopper's to touch.
        EXPECT_TRUE(player_->IsStopped());
        EXPECT_FALSE(player_->WillRestart());
        EXPECT_TRUE(player_->IsInputMonitoring());
    }
}

TEST_F(ScStopPlaybackTest, PendingRecordingIsStoppedNotRestarted)
{
    // A recording whose pass has not begun cannot be stopped for a restart.
    player_->SetState(Player::kState_StartPending, true);
    {
        app::ScStopPlayback stopper(document_);
        EXPECT_TRUE(player_->IsStopped());
    }
    // An ordinary pending start would be pending again here, as in the table above.
    EXPECT_TRUE(player_->IsStopped());
    EXPECT_FALSE(player_->WillRestart());
}

// Only the stopper that changed the player may change it back. The state goes from playing to
// paused with the outer stopper, stays paused through the whole life of the inner one, and returns
// to playing when the outer one ends.
TEST_F(ScStopPlaybackTest, NestedStoppersRestoreInOrder)
{
    player_->SetState(Player::kState_Playing);
    player_->SetInputMonitoring(true);
    {
        app::ScStopPlayback outer(document_);
        {
            app::ScStopPlayback inner(document_); // finds the player paused: leaves it
            EXPECT_TRUE(player_->IsPaused());
        }
        // The inner stopper is gone by now. Had it resumed the player, playback would run while
        // the outer one still needs it held.
        EXPECT_TRUE(player_->IsPaused());
        EXPECT_FALSE(player_->IsInputMonitoring());
    }
    EXPECT_EQ(player_->GetState(), Player::kState_Playing);
    EXPECT_TRUE(player_->IsInputMonitoring());
}

TEST_F(ScStopPlaybackTest, NoPlayerNoChange)
{
    // Unbinding comes first because it stops the player, which would undo the playing state set on
    // the next line.
    app::Transport::Get().SetPlayer(nullptr, nullptr);
    player_->SetState(Player::kState_Playing);
    {
        app::ScStopPlayback stopper(document_);
    }
    EXPECT_EQ(player_->GetState(), Player::kState_Playing);
}

TEST_F(ScStopPlaybackTest, PlayerGoneBeforeTheEnd)
{
    player_->SetState(Player::kState_Playing);
    {
        app::ScStopPlayback stopper(document_);
        // Takes the player away while the stopper still has a pause to undo, so its destructor
        // runs against an empty transport.
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
    // Unbinding deactivated the player; the stopper finds no player to restore and does nothing.
    EXPECT_TRUE(player_->IsStopped());
}

// With no document there is nothing to mark as cancelled, but the recording still has to end.
TEST_F(ScStopPlaybackTest, RecordingWithoutDocumentStillStops)
{
    player_->SetState(Player::kState_Playing, true);
    {
        app::ScStopPlayback stopper(nullptr);
    }
    EXPECT_TRUE(player_->IsStopped());
}

// Exactly one reference is added and then given back, so the document cannot go away under a
// living stopper and is not kept alive after it.
TEST_F(ScStopPlaybackTest, HoldsTheDocument)
{
    int before = document_->RefCount();
    {
        app::ScStopPlayback stopper(document_);
        EXPECT_EQ(document_->RefCount(), before + 1);
    }
    EXPECT_EQ(document_->RefCount(), before);
}

} // namespace
