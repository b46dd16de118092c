// How a session's edits become undo entries, what the session announces around changes of its
// history, and the undoable start time.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Document/DocumentManager.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "EditorTestSupport.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/BusTrack.h"
#include "SessionTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MetronomeTrack.h"
#include "zvundo/MultiAction.h"
#include "zvundo/StateRestorer.h"

namespace {

using namespace sessiontest;

/// A session whose posting the test drives.
class EditingSession : public app::MultitrackDocument {
public:
    // The 48000 rate fixes the conversion from samples to milliseconds that the start time tests
    // count on.
    EditingSession()
        : MultitrackDocument(new app::AssetSpecifier(u"/s/Edit.hvsx"), 48000, zvmediatypes::CreateStereoChannelLayout())
    {
    }
    using MultitrackDocument::EditPost;
    using MultitrackDocument::PostEdit;
};

/// Writes "do NAME" and "undo NAME" to a journal.
class JournalAction : public zvundo::Action {
public:
    // The base class is initialised before the members, so name is still whole when it is
    // converted for the action's own name and only then moves into name_. The type defaults to
    // A;Move, which the announcement cases replace on the outermost action.
    JournalAction(std::string name, std::vector<std::string>& journal, const zvcore::UTF16String& type = u"A;Move")
        : Action(true, false, zvcore::UTF8to16(name)), name_(std::move(name)), journal_(journal)
    {
        SetActionType(type);
    }

protected:
    void RedoSelf() override { journal_.push_back("do " + name_); }
    void UndoSelf() override { journal_.push_back("undo " + name_); }

private:
    std::string name_;
    // Held by reference: the vector has to outlive each do and undo. The fixture owns it, so it is
    // there for the whole test body.
    std::vector<std::string>& journal_;
};

// Each test gets a new session of one track with two clips, a and b, and an empty journal. Edits
// go in through PostEdit or the session's undoer, and the outcome is read from the journal, the
// selection, the history or a signal counter.
class MultitrackDocumentUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        session = new EditingSession;
        session->GetMultitrackSequence()->SetDuration(48000);
        track = AddTrack(session);
        a = AddClip(session, track, 0, 100);
        b = AddClip(session, track, 200, 300);
    }
    // One test has already closed the session itself by the time this runs, so the call has to
    // bear being made twice on the same session.
    void TearDown() override { session->SetDocumentReadyForClose(); }

    app::MultitrackDocument::ClipList Selected() const { return session->GetClipSelectionManager()->GetSelection(); }

    boost::intrusive_ptr<EditingSession> session;
    TrackPtr track;
    ClipPtr a, b;
    std::vector<std::string> journal;
};

TEST_F(MultitrackDocumentUndo, AnEditIsOneEntryWithTheSelectionsBeforeAndAfterIt)
{
    auto& clips = *session->GetClipSelectionManager();
    // This is the selection before the edit, which undo has to bring back. It differs from the one
    // selectResult makes, so the checks can tell the two states apart.
    clips.ReplaceSelection({a}, true);
    const boost::intrusive_ptr<JournalAction> main(new JournalAction("move", journal, u"A;Move"));
    EditingSession::EditPost edit;
    edit.main = main;
    // A null is allowed among the follow-ups: PostEdit passes over it, and the journal goes
    // straight from fade to group.
    edit.followUps = {new JournalAction("fade", journal), nullptr, new JournalAction("group", journal)};
    edit.changesSelection = true;
    // The lambda captures clips by reference, so the callback can be used only while this test
    // body runs; the undo and redo below are still within it.
    edit.selectResult = [&] { clips.ReplaceSelection({b, a}, true); };
    // Counted beforehand so that the check does not depend on the set-up leaving the history
    // empty; the edit must add exactly one entry.
    const size_t entries = session->GetUndoer()->size();
    ASSERT_TRUE(session->PostEdit(edit));

    EXPECT_EQ(journal, (std::vector<std::string>{"do move", "do fade", "do group"}));
    EXPECT_EQ(session->GetUndoer()->size(), entries + 1);
    const boost::intrusive_ptr<zvundo::Action> entry = session->GetUndoer()->CouldUndoAction();
    EXPECT_EQ(entry->GetActionString(), u"move") << "named like the main action";
    EXPECT_EQ(entry->GetActionType(), u"A;Move");
    // playbackSafe was left at its default here; the next test sets it to false and gets the other
    // result.
    EXPECT_TRUE(app::IsPlaybackSafe(entry));
    EXPECT_EQ(Selected(), (app::MultitrackDocument::ClipList{b, a}));

    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_EQ(Selected(), app::MultitrackDocument::ClipList{a});
    ASSERT_TRUE(session->GetUndoer()->Redo());
    EXPECT_EQ(Selected(), (app::MultitrackDocument::ClipList{b, a}));
    // Undo runs the children backwards, group, fade, move, so that each finds the state its own do
    // left behind. Redo runs them forwards again, main action first.
    EXPECT_EQ(journal, (std::vector<std::string>{"do move", "do fade", "do group", "undo group", "undo fade",
                                                 "undo move", "do move", "do fade", "do group"}));
}

// A name and type given in the edit win over those of the main action: the entry reads Lift Region
// and A;Delete, though its child is called lift and typed A;Move. Left unset, as in the test
// before, they come from the main action.
TEST_F(MultitrackDocumentUndo, APlainContainerTakesTheNameAndTypeItIsGiven)
{
    EditingSession::EditPost edit;
    edit.main = new JournalAction("lift", journal, u"A;Move");
    edit.playbackSafe = false;
    edit.name = u"Lift Region";
    edit.actionType = u"A;Delete";
    ASSERT_TRUE(session->PostEdit(edit));
    const boost::intrusive_ptr<zvundo::Action> entry = session->GetUndoer()->CouldUndoAction();
    EXPECT_EQ(entry->GetActionString(), u"Lift Region");
    EXPECT_EQ(entry->GetActionType(), u"A;Delete");
    EXPECT_FALSE(app::IsPlaybackSafe(entry));
    EXPECT_FALSE(entry->GetBeforeRestorer()) << "no selection change, no restorers";
}

// Both refusals must come before any side effect. The same edit is used twice: first complete but
// for its main action, then with a main action but no history to post to.
TEST_F(MultitrackDocumentUndo, WithoutAHistoryOrAMainActionNothingIsPosted)
{
    session->GetClipSelectionManager()->ReplaceSelection({a}, true);
    EditingSession::EditPost edit;
    edit.changesSelection = true;
    // Selecting b here would make a call of this callback visible, as the selection is checked to
    // be still {a} at the end.
    edit.selectResult = [&] { session->GetClipSelectionManager()->ReplaceSelection({b}, true); };
    EXPECT_FALSE(session->PostEdit(edit)) << "no main action";

    edit.main = new JournalAction("move", journal);
    session->SetDocumentReadyForClose(); // lets go of the history
    EXPECT_FALSE(session->PostEdit(edit));
    // The refused edit has not run the action, marked it done or attached a restorer, so the
    // caller still holds main as it was built.
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(edit.main->IsDone());
    EXPECT_FALSE(edit.main->GetBeforeRestorer());
    EXPECT_EQ(Selected(), app::MultitrackDocument::ClipList{a});
}

// Whether a change is announced depends on the session being the active one, on the type of the
// outermost action and, for A;Open, on that action being a compound. Posting, undoing and redoing
// each give one signal.
TEST_F(MultitrackDocumentUndo, AChangeOfTracksFadesOrClipContentIsAnnouncedOnceItEndsInTheActiveSession)
{
    // The manager is shared by the whole process and outlasts the test, so the session is taken
    // out again at the end and later tests do not meet it there.
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({session});
    int announced = 0;
    // Declared after announced, so it is destroyed first and the slot cannot write to a counter
    // that is gone.
    boost::signals2::scoped_connection counter(
        session->GetMultitrackDocumentChangedSignal().connect([&] { ++announced; }));
    struct Case {
        const char* what;
        bool active;
        bool compound;
        const char16_t* type;
        bool announces;
    };
    // A;Open appears three times to separate the conditions: it announces as a compound in the
    // active session, but not as a plain action and not while the session is inactive.
    const Case cases[] = {
        {"a compound of type A;Open (tracks inserted)", true, true, u"A;Open", true},
        {"a compound of type A;Paste", true, true, u"A;Paste", true},
        {"a compound of type A;Delete", true, true, u"A;Delete", true},
        {"a compound of type A;Insert", true, true, u"A;Insert", true},
        {"a fade-in", true, false, u"A;FadeIn", true},
        {"a fade-out", true, false, u"A;FadeOut", true},
        {"a move", true, true, u"A;Move", false},
        {"a plain action of type A;Open", true, false, u"A;Open", false},
        {"the same in an inactive session", false, true, u"A;Open", false},
        {"a fade in an inactive session", false, false, u"A;FadeIn", false},
    };
    for (const Case& c : cases) {
        // With no active document at all the session counts as inactive; it still takes edits into
        // its history.
        manager.SetActiveDocument(c.active ? session : nullptr);
        ASSERT_EQ(session->IsActive(), c.active);
        boost::intrusive_ptr<zvundo::Action> action;
        if (c.compound) {
            boost::intrusive_ptr<zvundo::MultiAction> compound(new zvundo::MultiAction(u"Edit"));
            // The child keeps its default type A;Move while the compound gets the type under test
            // below, so it is the outer type that decides.
            compound->AddAction(new JournalAction("child", journal));
            action = compound;
        } else {
            action = new JournalAction("edit", journal);
        }
        action->SetActionType(c.type);
        // Reset per case, then left to run up through the three steps: an announcing case reads 1
        // after posting, 2 after undo and 3 after redo, a silent one 0 throughout.
        announced = 0;
        ASSERT_TRUE(session->GetUndoer()->PostAction(action));
        EXPECT_EQ(announced, c.announces ? 1 : 0) << c.what << ", posted";
        ASSERT_TRUE(session->GetUndoer()->Undo());
        EXPECT_EQ(announced, c.announces ? 2 : 0) << c.what << ", undone";
        ASSERT_TRUE(session->GetUndoer()->Redo());
        EXPECT_EQ(announced, c.announces ? 3 : 0) << c.what << ", redone";
    }
    manager.RemoveDocument(session);
}

// No types are set by hand here: the actions come from the real editors, and the session has to
// recognise them as they are built. Only posting is checked, not undo and redo.
TEST_F(MultitrackDocumentUndo, TrackListAndAutomationEditsAreAnnouncedByTheirKind)
{
    app::DocumentManager& manager = app::DocumentManager::Get();
    manager.AddDocuments({session});
    manager.SetActiveDocument(session);
    int announced = 0;
    boost::signals2::scoped_connection counter(
        session->GetMultitrackDocumentChangedSignal().connect([&] { ++announced; }));
    auto editor = app::MultitrackSequenceEditor::Create(session->GetMultitrackSequence());
    // Hides the fixture's member of the same name inside this test. This track starts outside the
    // sequence and is put in by the first row.
    auto track = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"new");
    auto bus = hbe::BusTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"bus");
    auto kept = hbe::AudioClipTrack::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), u"kept");
    // Inserted directly, past the history, to give the last row a track that is already in place
    // to move.
    session->GetMultitrackSequence()->InsertAudioClipTrack(kept, 0, false);
    // The component is attached to no clip or track of the session; its edits count because they
    // are posted to the session's undoer.
    auto component = edtest::TestComponent::Create();
    auto componentEditor = app::AudioComponentEditor::Create(component);
    // All actions are built before the first is posted, and they are posted in table order. The
    // two removals need the insertions ahead of them, so the rows cannot be reordered freely.
    struct Case {
        const char* what;
        boost::intrusive_ptr<zvundo::Action> action;
        bool announces;
    } cases[] = {
        {"a clip track inserted", editor->CreateInsertAudioClipTrackAction(track, 1), true},
        {"and removed", editor->CreateRemoveAudioClipTrackAction(track), true},
        {"a bus inserted", editor->CreateInsertBusTrackAction(bus, 1), true},
        {"and removed", editor->CreateRemoveBusTrackAction(bus), true},
        {"keyframes set",
         componentEditor->CreateSetKeyframesAction(app::kModifyKeyframesDescription, false, 1, {}, {{1.0f, 5}}), true},
        {"a default value", componentEditor->CreateSetDefaultValueAction(1, 2.0f, 3.0f), true},
        {"a track moved", editor->CreateMoveAudioTrackAction(kept, 1), false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.action) << c.what;
        announced = 0;
        ASSERT_TRUE(session->GetUndoer()->PostAction(c.action));
        EXPECT_EQ(announced, c.announces ? 1 : 0) << c.what;
    }
    manager.RemoveDocument(session);
}

// The offset is the start time in milliseconds: 24000 / 48000 of a second gives 500, 96000 / 48000
// gives 2000. Both values have to move together on undo and redo.
TEST_F(MultitrackDocumentUndo, TheStartTimeAndTheMetronomeOffsetComeBackWithUndo)
{
    const auto metronome = session->GetMultitrackSequence()->GetAudioTrackGroup()->GetMetronomeTrack()->GetMetronomeComp();
    const auto offset = [&] { return metronome->GetMetronomePatternData().startOffsetMilliseconds; };
    // A start other than zero, set directly, so that undo is seen to return to the previous value
    // and not to a default.
    session->SetSMPTEStart(24000);
    EXPECT_EQ(offset(), 500.0);

    session->PostStartTimeAction(96000);
    EXPECT_EQ(session->GetSMPTEStart(), 96000);
    EXPECT_EQ(offset(), 2000.0);
    const boost::intrusive_ptr<zvundo::Action> entry = session->GetUndoer()->CouldUndoAction();
    EXPECT_EQ(entry->GetActionString(), u"Set Start Time");
    EXPECT_EQ(entry->GetActionType(), u"A;Open");

    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_EQ(session->GetSMPTEStart(), 24000);
    EXPECT_EQ(offset(), 500.0);
    ASSERT_TRUE(session->GetUndoer()->Redo());
    EXPECT_EQ(session->GetSMPTEStart(), 96000);
    EXPECT_EQ(offset(), 2000.0);
}

TEST_F(MultitrackDocumentUndo, TheMetronomeFollowsTheTimeAndBeatSettings)
{
    const auto metronome = session->GetMultitrackSequence()->GetAudioTrackGroup()->GetMetronomeTrack()->GetMetronomeComp();
    session->SetFollowTimeDefaults(false);
    // 4800 samples are 100 ms. The start is set before the beat settings, so the last check also
    // shows that SetTimeAndBeatInfo keeps the offset.
    session->SetSMPTEStart(4800);
    zvmediatypes::utility::BeatInfo beats;
    beats.tempo = 90.0;
    beats.beatsPerBar = 3;
    beats.noteLength = 8;
    session->SetTimeAndBeatInfo(zvmediatypes::utility::TimecodeFormat{}, 0, 0, beats);
    const hbe::MetronomePatternData pattern = metronome->GetMetronomePatternData();
    // The pattern has one entry per beat of the bar, so its size follows beatsPerBar.
    EXPECT_EQ(pattern.beats.size(), 3u);
    EXPECT_EQ(pattern.beatsPerBar, 3);
    EXPECT_EQ(pattern.beatValue, 8);
    EXPECT_EQ(pattern.tempo, 90.0);
    EXPECT_EQ(pattern.startOffsetMilliseconds, 100.0);
}

} // namespace
