// Running actions on documents: on the active one and on a given session or waveform document, with
// the after-restorer made once the action has run; once without any history, playback held still
// unless the action is playback-safe; and wrapped as playback-safe.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SessionTestSupport.h"

#include "Asset/AssetSpecifier.h"
#include "Asset/MultitrackAsset.h"
#include "Constants/TypeIdentifiers.h"
#include "Document/DocumentManager.h"
#include "Multitrack/Document/DocumentActionHelper.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeAction.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentStateRestorer.h"
#include "hbe/AudioFormat.h"
#include "hbe/MultitrackSequence.h"
#include "zvcore/proplist/PropList.h"
#include "zvcore/threads/Threads.h"
#include "zvplayer/Player.h"
#include "zvundo/MultiAction.h"

namespace {

namespace helper = app::DocumentActionHelper;
using app::Document;
using app::DocumentManager;
using app::MultitrackDocument;
using app::WaveDocument;

/// Runs the test's function when performed; undo does nothing.
template <typename Base>
class Step : public Base {
public:
    explicit Step(std::function<void()> redo) : Base(true, false, u"Step"), redo_(std::move(redo)) {}

protected:
    void RedoSelf() override
    {
        // Tests that care only about whether an action is posted pass {}, which makes an empty
        // function; calling that would throw std::bad_function_call.
        if (redo_)
            redo_();
    }
    void UndoSelf() override {}

private:
    // The functions given here often capture a test's locals by reference, so the action may run
    // only while that test's body does.
    std::function<void()> redo_;
};
using PlainStep = Step<zvundo::Action>;
using SafeStep = Step<app::PlaybackSafeAction>;

/// A document of another kind (a CD layout, a video) with the type it is given.
class OtherDocument : public Document {
public:
    explicit OtherDocument(const zvcore::utility::Guid& type) : Document(u"Other", kDocumentCreation_None), type_(type) {}
    const zvcore::utility::Guid& GetType() const override { return type_; }
    boost::intrusive_ptr<app::Asset> GetAsset() override { return nullptr; }
    int64_t GetDuration() const override { return 0; }

private:
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList&) const override {}
    // Kept by value, because GetType returns a reference that has to stay valid for as long as the
    // document does.
    zvcore::utility::Guid type_;
};

/// A player whose commands go into a journal.
class FakePlayer : public zvplayer::Player {
public:
    explicit FakePlayer(std::vector<std::string>* journal) : journal_(journal) {}
    // The base command is an argument of Note, so it has already run, and changed the player's
    // state, by the time its name is written down.
    bool Pause() override { return Note("pause", Player::Pause()); }
    bool Unpause() override { return Note("unpause", Player::Unpause()); }
    bool StopForRestart(bool flag) override { return Note("stop for restart", Player::StopForRestart(flag)); }
    // The base command's result is not used here, so the comma expression runs it first and then
    // hands Note a plain true.
    void Restart() override { Note("restart", (Player::Restart(), true)); }

private:
    bool Note(const std::string& what, bool result)
    {
        journal_->push_back(what);
        return result;
    }
    // Borrowed, not owned. The test's action writes "redo" into the same vector, which is how the
    // order of player commands and action can be compared.
    std::vector<std::string>* journal_;
};

boost::intrusive_ptr<MultitrackDocument> NewSession(int64_t duration)
{
    auto session = MultitrackDocument::CreateNew(new app::AssetSpecifier(sessiontest::SessionPath()), 48000,
                                                 zvmediatypes::CreateStereoChannelLayout(), false);
    session->GetMultitrackSequence()->SetDuration(duration);
    return session;
}

boost::intrusive_ptr<WaveDocument> NewWave()
{
    // Creation hands back the base type. The reference count lives in the object, so a second
    // intrusive_ptr made from the raw pointer shares ownership with the first, which keeps the
    // document alive until the return.
    boost::intrusive_ptr<Document> document =
        WaveDocument::CreateNew(u"Untitled", hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000), false);
    return boost::intrusive_ptr<WaveDocument>(dynamic_cast<WaveDocument*>(document.get()));
}

// The manager and the transport are left as found: no documents, no player.
class DocumentActionHelper : public ::testing::Test {
protected:
    void SetUp() override { zvcore::threads::RegisterMainThread(); }
    void TearDown() override
    {
        DocumentManager& manager = DocumentManager::Get();
        // The active document is cleared before the list is emptied, so the manager is not left
        // with an active document that it no longer lists.
        manager.SetActiveDocument(nullptr);
        // The documents are copied into a list of their own first, so the removal does not walk
        // the container it is changing.
        manager.RemoveDocuments(DocumentManager::DocumentList(manager.DocumentBegin(), manager.DocumentEnd()));
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        // Comes last, when neither the manager nor the transport refers to the test's documents
        // any more.
        for (const auto& document : closeLater_)
            document->SetDocumentReadyForClose();
    }

    /// Listed and active.
    void Activate(const boost::intrusive_ptr<Document>& document)
    {
        // The document is listed before it is made active, and TearDown takes both back in the
        // opposite order.
        DocumentManager::Get().AddDocuments({document});
        DocumentManager::Get().SetActiveDocument(document);
    }
    /// The history's restorers hold the document: it is released at the end.
    template <typename T>
    boost::intrusive_ptr<T> Kept(boost::intrusive_ptr<T> document)
    {
        // Hands back the pointer it was given with its own type, so a test can wrap the creation
        // call and still use session or waveform methods.
        closeLater_.push_back(document);
        return document;
    }

    std::vector<boost::intrusive_ptr<Document>> closeLater_;
};

TEST_F(DocumentActionHelper, OnlyASessionOrAWaveformDocumentTakesAnActionWhenActive)
{
    EXPECT_FALSE(helper::ExecuteActionOnActiveDocument(new PlainStep({}))) << "no active document";

    for (const zvcore::utility::Guid* type : {&app::kCDDocumentID, &app::kVideoDocumentID}) {
        boost::intrusive_ptr<Document> other(new OtherDocument(*type));
        Activate(other);
        // The size alone could miss an entry that was posted and taken back, so the serial number
        // is compared as well.
        const size_t entries = other->GetUndoer()->size();
        const int serial = other->GetUndoer()->GetCurSerialNumber();
        // Held by the test, so that it can still be asked whether it ran after the helper has let
        // go of it.
        boost::intrusive_ptr<zvundo::Action> action(new PlainStep({}));
        EXPECT_FALSE(helper::ExecuteActionOnActiveDocument(action));
        EXPECT_FALSE(action->IsDone());
        EXPECT_EQ(other->GetUndoer()->size(), entries);
        EXPECT_EQ(other->GetUndoer()->GetCurSerialNumber(), serial);
    }

    auto session = Kept(NewSession(48000));
    Activate(session);
    EXPECT_FALSE(helper::ExecuteActionOnActiveDocument(nullptr));
    boost::intrusive_ptr<zvundo::Action> action(new PlainStep({}));
    EXPECT_TRUE(helper::ExecuteActionOnActiveDocument(action));
    // The newest entry must be this very action, by pointer, not a wrapper or a copy around it.
    EXPECT_EQ(*session->GetUndoer()->rbegin(), action);
    EXPECT_TRUE(dynamic_cast<app::MultitrackDocumentStateRestorer*>(action->GetAfterRestorer().get()));
    // The helper supplies the after-restorer alone; an action that came without a before-restorer
    // still has none.
    EXPECT_FALSE(action->GetBeforeRestorer());

    auto wave = Kept(NewWave());
    Activate(wave);
    boost::intrusive_ptr<zvundo::Action> waveAction(new PlainStep({}));
    EXPECT_TRUE(helper::ExecuteActionOnActiveDocument(waveAction));
    EXPECT_EQ(*wave->GetUndoer()->rbegin(), waveAction);
    EXPECT_TRUE(dynamic_cast<app::WaveDocumentStateRestorer*>(waveAction->GetAfterRestorer().get()));
}

TEST_F(DocumentActionHelper, TheAfterRestorerHoldsTheStateTheActionLeft)
{
    auto session = Kept(NewSession(48000));
    // A state the action is going to replace: a restorer made too early would bring back 0 and 100
    // in place of 1000 and 500.
    session->SetTimeSelection(0, 100, app::kCTISync_None, false);
    boost::intrusive_ptr<zvundo::Action> action(new PlainStep([&] {
        session->SetTimeSelection(1000, 500, app::kCTISync_None, false);
        session->SetActionRegion(1000, 500);
    }));
    ASSERT_TRUE(helper::ExecuteActionOnDocument(session, action));
    // Moves the session away from what the action left, so the restorer has something to do;
    // without this the checks below would pass even if it did nothing.
    session->SetTimeSelection(7, 3, app::kCTISync_None, false);
    session->SetActionRegion(0, 0);
    action->GetAfterRestorer()->RestoreState();
    EXPECT_EQ(session->GetSelectionLeft(), 1000);
    EXPECT_EQ(session->GetSelectionLength(), 500);
    EXPECT_EQ(session->GetActionRegionLeft(), 1000);
    EXPECT_EQ(session->GetActionRegionLength(), 500);

    auto wave = Kept(NewWave());
    // The same check for a waveform document: the action leaves 20 and 30, the test sets 0 and 0,
    // and the restorer must bring back 20 and 30.
    boost::intrusive_ptr<zvundo::Action> waveAction(new PlainStep([&] { wave->SetActionRegion(20, 30); }));
    ASSERT_TRUE(helper::ExecuteActionOnDocument(wave, waveAction));
    wave->SetActionRegion(0, 0);
    waveAction->GetAfterRestorer()->RestoreState();
    EXPECT_EQ(wave->GetActionRegionLeft(), 20);
    EXPECT_EQ(wave->GetActionRegionLength(), 30);
}

TEST_F(DocumentActionHelper, ActionsTheHistoryCannotTakeAreRefused)
{
    auto session = Kept(NewSession(48000));
    EXPECT_FALSE(helper::ExecuteActionOnDocument(session, boost::intrusive_ptr<zvundo::Action>()));
    // The null document is typed as a session, so the call is resolved just as it is for a real
    // one.
    EXPECT_FALSE(helper::ExecuteActionOnDocument(boost::intrusive_ptr<MultitrackDocument>(), new PlainStep({})));

    // Done already: not posted, and no restorer pretends it was.
    boost::intrusive_ptr<zvundo::Action> done(new PlainStep({}));
    // Running it directly marks it as done before any history has seen it.
    done->Redo();
    EXPECT_FALSE(helper::ExecuteActionOnDocument(session, done));
    EXPECT_FALSE(done->GetAfterRestorer());

    auto closed = NewWave();
    // A document made ready for closing no longer takes actions, and the refusal must come before
    // the action runs, so it stays not done.
    closed->SetDocumentReadyForClose();
    boost::intrusive_ptr<zvundo::Action> action(new PlainStep({}));
    EXPECT_FALSE(helper::ExecuteActionOnDocument(closed, action));
    EXPECT_FALSE(action->IsDone());
}

TEST_F(DocumentActionHelper, WithoutUndoOnlyAnActionThatIsNotPlaybackSafeHoldsPlaybackStill)
{
    auto session = Kept(NewSession(48000));
    Activate(session);
    // One case each. The state in `before` is also the one expected afterwards, since any hold on
    // playback must be taken back.
    struct Row {
        const char* what;
        bool playbackSafe;
        zvplayer::Player::State before;
        bool throws;
        std::vector<std::string> journal; // the player's commands, "redo" where the action ran
        zvplayer::Player::State during;
    };
    using P = zvplayer::Player;
    // A playing player is paused and unpaused, while one still starting is stopped and restarted.
    // In the last row "unpause" must appear although the action threw, so playback is not left
    // held by a failure.
    const Row rows[] = {
        {"safe, playing", true, P::kState_Playing, false, {"redo"}, P::kState_Playing},
        {"safe, starting", true, P::kState_StartPending, false, {"redo"}, P::kState_StartPending},
        {"playing", false, P::kState_Playing, false, {"pause", "redo", "unpause"}, P::kState_Paused},
        {"starting", false, P::kState_StartPending, false, {"stop for restart", "redo", "restart"}, P::kState_Stopped},
        {"playing, and the action throws", false, P::kState_Playing, true, {"pause", "redo", "unpause"}, P::kState_Paused},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> journal;
        boost::intrusive_ptr<FakePlayer> player(new FakePlayer(&journal));
        // Sets the state directly and not through a command, so the journal is still empty when
        // the helper is called.
        player->SetState(row.before);
        app::Transport::Get().SetPlayer(player, nullptr);
        // Starts as stopped, which is also what the "starting" row expects; there it is the "redo"
        // in the journal that proves the action ran and read the state.
        P::State during = P::kState_Stopped;
        // Writes its journal entry and reads the state before it may throw, so the throwing row
        // can be checked like the others.
        auto redo = [&] {
            journal.push_back("redo");
            during = player->GetState();
            if (row.throws)
                throw std::runtime_error("the action failed");
        };
        boost::intrusive_ptr<zvundo::Action> action;
        if (row.playbackSafe)
            action = new SafeStep(redo);
        else
            action = new PlainStep(redo);
        const size_t entries = session->GetUndoer()->size();
        const int serial = session->GetUndoer()->GetCurSerialNumber();

        // The exception has to reach the caller, and EXPECT_THROW catches it there, so the checks
        // below run for the throwing row too.
        if (row.throws)
            EXPECT_THROW(helper::ExecuteActionOnActiveDocumentWithoutUndo(action), std::runtime_error);
        else
            helper::ExecuteActionOnActiveDocumentWithoutUndo(action);
        EXPECT_EQ(journal, row.journal);
        EXPECT_EQ(during, row.during);
        EXPECT_EQ(player->GetState(), row.before);
        // Neither the number of entries nor the serial number may move: an action run this way
        // leaves no trace in the history.
        EXPECT_EQ(session->GetUndoer()->size(), entries);
        EXPECT_EQ(session->GetUndoer()->GetCurSerialNumber(), serial);
    }
}

TEST_F(DocumentActionHelper, TheWrapperIsPlaybackSafeAndShowsTheAction)
{
    boost::intrusive_ptr<zvundo::Action> action(new PlainStep({}));
    action->SetActionString(u"Normalize Clip");
    action->SetActionType(u"A;Effects");
    // The plain action must not count as playback-safe by itself, or the check on the wrapper
    // would prove nothing.
    ASSERT_FALSE(app::IsPlaybackSafe(action));
    boost::intrusive_ptr<zvundo::Action> wrapper = helper::WrappInPlaybackSafeAction(action);
    EXPECT_TRUE(app::IsPlaybackSafe(wrapper));
    EXPECT_TRUE(dynamic_cast<app::PlaybackSafeMultiAction*>(wrapper.get()));
    // The wrapper carries the action's own text and type, so it presents itself as the action
    // does.
    EXPECT_EQ(wrapper->GetActionString(), u"Normalize Clip");
    EXPECT_EQ(wrapper->GetActionType(), u"A;Effects");
    auto* multi = dynamic_cast<zvundo::MultiAction*>(wrapper.get());
    ASSERT_EQ(multi->size(), 1u);
    // The one child is the action itself.
    wrapper->Redo();
    EXPECT_TRUE(action->IsDone());
    // Wrapping nothing gives null, not an empty wrapper.
    EXPECT_FALSE(helper::WrappInPlaybackSafeAction(nullptr));
}

TEST_F(DocumentActionHelper, TheRestorerOfEachKind)
{
    // These documents need no Kept: no action is posted, so no history holds a restorer, and those
    // made below are gone at the end of their statements.
    auto session = NewSession(48000);
    auto wave = NewWave();
    EXPECT_TRUE(dynamic_cast<app::MultitrackDocumentStateRestorer*>(helper::CreateDocumentStateRestorer(session).get()));
    EXPECT_TRUE(dynamic_cast<app::WaveDocumentStateRestorer*>(helper::CreateDocumentStateRestorer(wave).get()));
    // A document that is neither a session nor a waveform gets null, as does no document at all,
    // so callers have to allow for a missing restorer.
    EXPECT_FALSE(helper::CreateDocumentStateRestorer(new OtherDocument(app::kCDDocumentID)));
    EXPECT_FALSE(helper::CreateDocumentStateRestorer(nullptr));
}

} // namespace
