// Editor actions posted on a session that is playing: the playback-safe ones leave the player
// running, the others hold it still around their change.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "EditorTestSupport.h"
#include "SessionTestSupport.h"
#include "Multitrack/Editors/AudioClipActions.h"
#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Undo/UndoSignals.h"
#include "hbe/ClipMove.h"
#include "zvplayer/Player.h"
#include "zvundo/MultiAction.h"

namespace {

using zvplayer::Player;

// Each test posts actions on a playing session while a listener notes the player's state at every
// change of the clip. The noted states then tell whether playback went on during the change, which
// the state afterwards could not show.
class EditorPlayback : public ::testing::Test {
protected:
    // The player is handed to the transport before the document is activated, and set to Playing
    // after that, so each test starts from a playing player.
    void SetUp() override
    {
        app::Transport::Get().SetPlayer(player_, nullptr);
        document_->Activate();
        player_->SetState(Player::kState_Playing);
        connection_ = clip_->GetClipChangedSignal().connect([this](auto) { during_.push_back(player_->GetState()); });
    }
    // The listener goes first, so nothing is noted while the document shuts down. The transport is
    // shared and outlives the fixture, so it must let go of this player.
    void TearDown() override
    {
        connection_.disconnect();
        document_->Deactivate();
        app::Transport::Get().SetPlayer(nullptr, nullptr);
    }
    // Runs the action three times: posted, undone and redone. It ends applied, so later steps
    // build on its result. A failed ASSERT here leaves just this helper; the test itself carries
    // on.
    void Post(const boost::intrusive_ptr<zvundo::Action>& action)
    {
        ASSERT_TRUE(action);
        ASSERT_TRUE(document_->GetUndoer()->PostAction(action));
        ASSERT_TRUE(document_->GetUndoer()->Undo());
        ASSERT_TRUE(document_->GetUndoer()->Redo());
    }
    /// Whether the player kept playing through every change seen since the last call.
    bool KeptPlaying()
    {
        // all_of is true for an empty list, so without the first test an action that signalled no
        // change would count as having kept playing.
        const bool kept = !during_.empty() &&
                          std::all_of(during_.begin(), during_.end(), [](Player::State s) { return s == Player::kState_Playing; });
        // Clearing makes the next call judge only the actions posted after this one.
        during_.clear();
        return kept;
    }

    // Members are initialised in the order they are declared: the session wraps the document's
    // sequence and the clip is added through the session, so these three must stay in this order.
    sessiontest::SessionPtr document_ = sessiontest::NewSession(48000);
    edtest::Session session_{document_->GetMultitrackSequence()};
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip_ = session_.Add(1000, 5000, session_.track1);
    boost::intrusive_ptr<Player> player_ = Player::Create();
    std::vector<Player::State> during_;
    boost::signals2::connection connection_;
};

// Posts the playback-safe actions one after another on the same clip, so the later ones start from
// a clip that has already been faded and moved.
TEST_F(EditorPlayback, SafeActionsKeepPlaying)
{
    auto clipEditor = app::AudioClipEditor::Create(clip_);
    Post(clipEditor->CreateSetFadeInAction(clip_->GetFadeInParams(), edtest::Fade(0, 100, true), nullptr, nullptr, false));
    EXPECT_TRUE(KeptPlaying()) << "fade-in";
    // The clip runs from 1000 to 5000 and is 4000 long, so 3900 to 4000, counted from its start,
    // is its last 100.
    Post(clipEditor->CreateSetFadeOutAction(clip_->GetFadeOutParams(), edtest::Fade(3900, 4000, false), nullptr,
                                            nullptr, false));
    EXPECT_TRUE(KeptPlaying()) << "fade-out";
    Post(new app::SetSourceChannelRoutingAction(u"Route", clip_, {}, {1}, false));
    EXPECT_TRUE(KeptPlaying()) << "routing";
    {
        // The permission fires nothing of the clip's: heard before the action runs instead.
        boost::signals2::scoped_connection before = document_->GetUndoer()->GetBeforeUndoRedoSignal().connect(
            [this](boost::intrusive_ptr<zvundo::Action>, bool) { during_.push_back(player_->GetState()); });
        // The extra listener is disconnected at the end of this block, so the checks further down
        // again hear clip changes only.
        Post(clipEditor->CreateSetAutoCrossfadeAllowedAction(false));
        EXPECT_TRUE(KeptPlaying()) << "automatic crossfades";
    }

    auto editor = app::MultitrackSequenceEditor::Create(session_.sequence);
    boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip_, session_.track1));
    // Both ends shift by 1000, from 1000 and 5000 to 2000 and 6000, so the length stays 4000.
    move->newStartTime = 2000;
    move->newEndTime = 6000;
    Post(editor->CreateMoveClipsAction({move}));
    EXPECT_TRUE(KeptPlaying()) << "move";
    boost::intrusive_ptr<hbe::ClipMove> trim(new hbe::ClipMove(clip_, session_.track1));
    // After the move the clip ends at 6000, so the new end is 5500. Reading it from the clip keeps
    // the trim right if the move above changes.
    trim->newEndTime = clip_->GetEndTime() - 500;
    // The fades are adjusted on the trim before the action is built from it, so that the action
    // gets the finished trim.
    editor->UpdateTrimmedFades(trim, false);
    Post(editor->CreateTrimClipsAction({trim}, false, true));
    EXPECT_TRUE(KeptPlaying()) << "trim";
    Post(editor->CreateSlipClipAction(clip_, 300));
    EXPECT_TRUE(KeptPlaying()) << "slip";

    // The component actions, watched through the parameter's container and the value callback.
    auto component = edtest::TestComponent::Create();
    // This component is not part of the session and does not touch the clip, so the fixture's own
    // listener would hear nothing of it.
    auto& container = component->GetAudioParams()->GetAudioParam(1)->GetKeyframeContainer();
    boost::signals2::scoped_connection keyframes = container.ConnectChanged([this] { during_.push_back(player_->GetState()); });
    auto componentEditor = app::AudioComponentEditor::Create(component);
    Post(componentEditor->CreateSetKeyframesAction(app::kModifyKeyframesDescription, false, 1, {}, {{1.0f, 5}}));
    Post(componentEditor->CreateSetDefaultValueAction(1, 2.0f, 3.0f));
    Post(componentEditor->CreateKeyframeSplinesAction(1, true));
    Post(componentEditor->CreateSetParameterAction(app::kModifyKeyframesDescription, 1, 2.0f, 4.0f,
                                                   [this] { during_.push_back(player_->GetState()); }));
    // One check covers the four component actions together: a single state other than Playing
    // among them fails it.
    EXPECT_TRUE(KeptPlaying()) << "component actions";
    EXPECT_EQ(player_->GetState(), Player::kState_Playing);
}

// The move is of the kind that kept playing in the test above; wrapping it in a MultiAction is
// what makes the difference.
TEST_F(EditorPlayback, PlainCompoundsHoldPlaybackStill)
{
    // The same move in a plain compound: the document holds the player still around it.
    auto editor = app::MultitrackSequenceEditor::Create(session_.sequence);
    boost::intrusive_ptr<hbe::ClipMove> move(new hbe::ClipMove(clip_, session_.track1));
    move->newTrack = session_.track2;
    boost::intrusive_ptr<zvundo::MultiAction> plain(new zvundo::MultiAction(u"Plain"));
    plain->AddAction(editor->CreateMoveClipsAction({move}));
    Post(plain);
    // Without this the loop below would pass on an empty list.
    ASSERT_FALSE(during_.empty());
    for (Player::State state : during_)
        EXPECT_EQ(state, Player::kState_Paused);
    EXPECT_EQ(player_->GetState(), Player::kState_Playing) << "and lets it go on afterwards";
    // The undo below must leave the size unchanged: an undone entry still counts, since it can be
    // redone.
    const size_t entries = document_->GetUndoer()->size();
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(session_.sequence->TrackForClip(clip_), session_.track1) << "undone as one step";
    EXPECT_EQ(document_->GetUndoer()->size(), entries);
}

// Compares two track commands. It listens to the undoer rather than the clip, since a track can be
// moved or inserted without the clip changing.
TEST_F(EditorPlayback, MovingATrackPlaysOnInsertingOneDoesNot)
{
    // Heard just before each action runs, after the document's own handler.
    boost::signals2::scoped_connection before = document_->GetUndoer()->GetBeforeUndoRedoSignal().connect(
        [this](boost::intrusive_ptr<zvundo::Action>, bool) { during_.push_back(player_->GetState()); });
    auto editor = app::MultitrackSequenceEditor::Create(session_.sequence);
    Post(editor->CreateMoveAudioTrackAction(session_.track1, 2));
    EXPECT_TRUE(KeptPlaying()) << "move";
    Post(editor->CreateInsertAudioClipTrackAction(
        hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"new"), 1));
    // One state each for the post, the undo and the redo. The move's states were already cleared
    // by the check above, so these three belong to the insertion.
    ASSERT_EQ(during_.size(), 3u);
    for (Player::State state : during_)
        EXPECT_EQ(state, Player::kState_Paused);
    EXPECT_EQ(player_->GetState(), Player::kState_Playing) << "playing again after the change";
}

} // namespace
