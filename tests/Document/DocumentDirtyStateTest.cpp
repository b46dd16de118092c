/*
 * Checks how a document works out whether it is dirty from its undo history, its last save and
 * flags set apart from the history, and how doing and undoing actions affects the player. Test
 * actions carry a type string, and its prefix decides what they dirty: "A;" counts as audio, "M;"
 * as metadata. Actions are posted to the document's undoer, and the three masks are then read back
 * together. A second fixture puts a playing player on the process-wide transport and activates the
 * document, so callbacks inside the actions can record the player's state at the moment of each
 * change.
 */
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Document/DocumentSignals.h"
#include "DocumentTestSupport.h"
#include "TestDocument.h"
#include "Transport/Transport.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeAction.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::Document;
using doctest::TestDocument;
using zvplayer::Player;

/// An action of a given type whose doing and undoing the test watches.
template <typename Base>
class WatchedAction : public Base {
public:
    WatchedAction(const zvcore::UTF16String& type, std::function<void(bool)> onChange = {})
        : Base(true, false, type), onChange_(std::move(onChange))
    {
        // The base class depends on the template parameter, so the inherited method is found only
        // through this->.
        this->SetActionType(type);
    }

protected:
    // Runs when the action is first posted as well as on a redo, so a post, an undo and a redo
    // call the watcher three times.
    void RedoSelf() override
    {
        // Calling an empty std::function throws, and most edits here are made without a watcher.
        if (onChange_)
            onChange_(true);
    }
    void UndoSelf() override
    {
        if (onChange_)
            onChange_(false);
    }

private:
    // Gets true when the action is done or redone and false when it is undone.
    std::function<void(bool)> onChange_;
};

using EditAction = WatchedAction<zvundo::Action>;
using SafeAction = WatchedAction<app::PlaybackSafeAction>;

// Holds the answers for the three masks so that one comparison checks them all and a failure
// prints them all.
struct Dirt {
    bool any, audio, metadata;
    friend bool operator==(const Dirt&, const Dirt&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Dirt& d)
    {
        return out << "any " << d.any << " audio " << d.audio << " metadata " << d.metadata;
    }
};

// Asks for each mask separately instead of deriving "any" from the other two, so a disagreement
// between them would show.
Dirt DirtOf(const Document& document)
{
    return {document.IsDirty(Document::kDirtyState_Any), document.IsDirty(Document::kDirtyState_Audio),
            document.IsDirty(Document::kDirtyState_Metadata)};
}

constexpr Dirt kClean{false, false, false};

class DocumentDirtyState : public ::testing::Test {
protected:
    // The thread that runs the tests counts as the main one, which is where signals asked for from
    // a worker are delivered.
    void SetUp() override { zvcore::threads::RegisterMainThread(); }
    // The transport outlives the test, so a player left on it would reach the next one.
    void TearDown() override { app::Transport::Get().SetPlayer(nullptr, nullptr); }

    bool Post(const zvcore::UTF16String& type) { return document_->GetUndoer()->PostAction(new EditAction(type)); }

    // Declared before the document, so it is constructed first and destroyed last.
    doctest::ApplicationSettingsScope settings_;
    boost::intrusive_ptr<TestDocument> document_ = TestDocument::Create();
};

TEST_F(DocumentDirtyState, MasksOverTheHistory)
{
    // The history already holds the open action here, yet a new document is clean.
    EXPECT_EQ(DirtOf(*document_), kClean);

    // An audio edit after a save.
    document_->Save();
    ASSERT_TRUE(Post(u"A;Paste"));
    EXPECT_EQ(DirtOf(*document_), (Dirt{true, true, false}));
    document_->Save();
    EXPECT_EQ(DirtOf(*document_), kClean);

    // A metadata edit through the history.
    ASSERT_TRUE(Post(u"M;Markers"));
    // Only the metadata action lies after the save point, so the earlier, saved paste no longer
    // counts as audio dirt.
    EXPECT_EQ(DirtOf(*document_), (Dirt{true, false, true}));
    // Undone back to the save point: clean; redone: as before.
    document_->GetUndoer()->Undo();
    EXPECT_EQ(DirtOf(*document_), kClean);
    document_->GetUndoer()->Redo();
    EXPECT_EQ(DirtOf(*document_), (Dirt{true, false, true}));

    // A saved metadata edit undone leaves the saved state for every mask; redone, clean again.
    document_->Save();
    document_->GetUndoer()->Undo();
    // The save point now lies ahead of the current position, so all masks are dirty although the
    // undone action was a metadata one.
    EXPECT_EQ(DirtOf(*document_), (Dirt{true, true, true}));
    document_->GetUndoer()->Redo();
    EXPECT_EQ(DirtOf(*document_), kClean);

    // Set explicitly: dirty for every mask until saved.
    document_->SetDocumentExplicitlyDirty();
    EXPECT_EQ(DirtOf(*document_), (Dirt{true, true, true}));
    document_->Save();
    EXPECT_EQ(DirtOf(*document_), kClean);
}

TEST_F(DocumentDirtyState, MetadataSetters)
{
    // Without metadata a setter does nothing, and the document stays clean.
    document_->SetArtist(u"Nobody");
    // Preset so that a getter that fails can be seen to leave its argument untouched.
    zvcore::UTF16String value = u"kept";
    EXPECT_FALSE(document_->GetArtist(value));
    EXPECT_EQ(value, u"kept");
    EXPECT_EQ(DirtOf(*document_), kClean);

    document_->asset = doctest::MakeAssetWithMetadata();
    document_->SetAlbum(u"Album");
    document_->SetArtist(u"Artist");
    document_->SetAudioTitle(u"Title");
    document_->SetCreationDate(u"2024-05-01");
    document_->SetGenre(u"Genre");
    document_->SetTrackNumber(7);
    document_->SetPartOfCompilation(true);
    // The setters mark metadata only, and they do it without the history, which still holds just
    // the open action.
    EXPECT_EQ(DirtOf(*document_), (Dirt{true, false, true}));
    EXPECT_EQ(document_->GetUndoer()->size(), 1u) << "no undo action";
    for (auto [getter, expected] : std::vector<std::pair<bool (Document::*)(zvcore::UTF16String&) const, const char16_t*>>{
             {&Document::GetAlbum, u"Album"},
             {&Document::GetArtist, u"Artist"},
             {&Document::GetAudioTitle, u"Title"},
             {&Document::GetCreationDate, u"2024-05-01"},
             {&Document::GetGenre, u"Genre"}}) {
        // The previous round's text is still in the variable, so a getter that returned true
        // without writing would fail the comparison below.
        EXPECT_TRUE((document_.get()->*getter)(value));
        EXPECT_EQ(value, expected);
    }
    unsigned int track = 0;
    EXPECT_TRUE(document_->GetTrackNumber(track));
    EXPECT_EQ(track, 7u);
    bool compilation = false;
    EXPECT_TRUE(document_->GetPartOfCompilation(compilation));
    EXPECT_TRUE(compilation);

    document_->Save();
    EXPECT_EQ(DirtOf(*document_), kClean);
}

TEST_F(DocumentDirtyState, CreatedDirtyAndSavedOnAnEmptyHistory)
{
    boost::intrusive_ptr<TestDocument> created = TestDocument::Create(Document::kDocumentCreation_Dirty);
    // The open action is the only one, as in a document created clean, so the history's size does
    // not tell the two apart.
    ASSERT_EQ(created->GetUndoer()->size(), 1u);
    EXPECT_TRUE(created->IsDirty(Document::kDirtyState_Any));
    created->Save();
    EXPECT_EQ(DirtOf(*created), kClean);

    // Saved with nothing done (the open action undone): the walk runs to the oldest action.
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    // Puts the save point before the open action, which stays available for redo.
    document_->Save();
    EXPECT_EQ(DirtOf(*document_), kClean);
    ASSERT_TRUE(document_->GetUndoer()->Redo());
    EXPECT_EQ(DirtOf(*document_), (Dirt{true, true, false})) << "the open action is an audio action";
    document_->GetUndoer()->Undo();
    // Posting after an undo replaces the open action that could have been redone, so only a
    // metadata action follows the save point and audio stays clean.
    ASSERT_TRUE(Post(u"M;Metadata"));
    EXPECT_EQ(DirtOf(*document_), (Dirt{true, false, true}));
}

TEST_F(DocumentDirtyState, ReadyForCloseLeavesOnlyTheFlags)
{
    ASSERT_TRUE(Post(u"A;Paste"));
    // The paste was not saved, yet from here on the history counts as flushed at its current
    // position.
    document_->SetDocumentReadyForClose();
    EXPECT_EQ(DirtOf(*document_), kClean);
    EXPECT_TRUE(document_->WasLastFlushAtCurrentUndoStack());
    // This mark does not come from the history, so it still shows.
    document_->SetMetadataDirty();
    EXPECT_EQ(DirtOf(*document_), (Dirt{true, false, true}));
    document_->Save();
    EXPECT_EQ(DirtOf(*document_), kClean);
}

// The signal is not limited to real changes: it also fires when the state stays the same, and its
// first value is the state at the previous notification.
TEST_F(DocumentDirtyState, EveryNotificationFiresWithTheLastAndThePresentState)
{
    std::vector<std::pair<bool, bool>> fired;
    document_->GetDirtyStateChangedSignal().connect([&](bool last, bool now) { fired.emplace_back(last, now); });
    ASSERT_TRUE(Post(u"A;Paste"));
    ASSERT_TRUE(Post(u"A;Cut"));
    document_->Save();
    document_->SendDirtyStateChangedSignal();
    document_->SetDocumentExplicitlyDirty();
    // In order: the paste, the cut on a document already dirty, the save, the bare request with
    // nothing changed, and the explicit mark.
    EXPECT_EQ(fired, (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}, {true, false}, {false, false},
                                                         {false, true}}));
}

/// Notes its own end.
class ObservedDocument : public TestDocument {
public:
    // The flag must outlive the document, because the destructor writes to it.
    explicit ObservedDocument(bool& destroyed) : TestDocument(kDocumentCreation_None), destroyed_(destroyed) {}
    ~ObservedDocument() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

TEST_F(DocumentDirtyState, AskedFromAWorkerItFiresOnTheMainThreadHoldingTheDocument)
{
    bool destroyed = false;
    // A document of its own, since the fixture keeps a reference to its document and that one
    // could not be destroyed within the test.
    boost::intrusive_ptr<TestDocument> document(new ObservedDocument(destroyed));
    std::vector<std::thread::id> firedOn;
    document->GetDirtyStateChangedSignal().connect([&](bool, bool) { firedOn.push_back(std::this_thread::get_id()); });
    std::thread worker([document] { document->SendDirtyStateChangedSignal(); });
    // After the join the worker's reference is gone and its request has returned, so an empty list
    // means that the signal was put off, not that it is late.
    worker.join();
    EXPECT_TRUE(firedOn.empty());

    // The last reference of the caller goes before the main thread gets to it.
    document.reset();
    // The pending notification now holds the only reference.
    EXPECT_FALSE(destroyed);
    // The document dies only after its notification has run, so waiting for its end also waits for
    // the signal.
    ASSERT_TRUE(doctest::PumpUntil([&] { return destroyed; }));
    EXPECT_EQ(firedOn, std::vector<std::thread::id>{std::this_thread::get_id()});
}

TEST_F(DocumentDirtyState, TheHistoryChangingMark)
{
    std::vector<bool> seen;
    auto watch = [&](bool) { seen.push_back(document_->IsUndoStackChanging()); };
    ASSERT_TRUE(document_->GetUndoer()->PostAction(new EditAction(u"A;Paste", watch)));
    document_->GetUndoer()->Undo();
    // The mark is up while a post does the action and down while Undo undoes it.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    EXPECT_FALSE(document_->IsUndoStackChanging());
}

class DocumentUndoPlayback : public DocumentDirtyState {
protected:
    void SetUp() override
    {
        DocumentDirtyState::SetUp();
        document_->duration = 1000;
        app::Transport::Get().SetPlayer(player_, nullptr);
        document_->Activate();
        // Each test starts from a playing player, so a pause during an action can be told from the
        // normal state.
        player_->SetState(Player::kState_Playing);
    }
    /// Records the player's state each time the action is done or undone.
    std::function<void(bool)> Watch()
    {
        return [this](bool) { during_.push_back(player_->GetState()); };
    }

    boost::intrusive_ptr<Player> player_ = Player::Create();
    // One entry for each run of a watched action; tests clear it between phases.
    std::vector<Player::State> during_;
};

TEST_F(DocumentUndoPlayback, UnsafeActionsHoldPlaybackStill)
{
    ASSERT_TRUE(document_->GetUndoer()->PostAction(new EditAction(u"A;Paste", Watch())));
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    ASSERT_TRUE(document_->GetUndoer()->Redo());
    EXPECT_EQ(during_, (std::vector<Player::State>(3, Player::kState_Paused)));
    // Playback goes on by itself once the action is over.
    EXPECT_EQ(player_->GetState(), Player::kState_Playing);

    // A change over several actions holds it for the whole change.
    during_.clear();
    ASSERT_TRUE(document_->GetUndoer()->PostAction(new EditAction(u"A;Cut", Watch())));
    // Drops the entry made by posting the cut, leaving only those of the jump.
    during_.clear();
    // Undoes the cut and the paste in one call, hence two entries, both paused.
    ASSERT_TRUE(document_->GetUndoer()->GotoLevel(2));
    EXPECT_EQ(during_, (std::vector<Player::State>(2, Player::kState_Paused)));
    EXPECT_EQ(player_->GetState(), Player::kState_Playing);
}

TEST_F(DocumentUndoPlayback, SafeActionsAndInactiveDocumentsLeaveThePlayerAlone)
{
    // A playback-safe multi-action is safe whatever it holds.
    boost::intrusive_ptr<app::PlaybackSafeMultiAction> multi(new app::PlaybackSafeMultiAction(u"Markers"));
    // On its own this plain edit would pause the player; the multi-action around it decides.
    multi->AddAction(new EditAction(u"M;Markers", Watch()));
    ASSERT_TRUE(document_->GetUndoer()->PostAction(new SafeAction(u"M;Markers", Watch())));
    ASSERT_TRUE(document_->GetUndoer()->PostAction(multi));
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    // Two posts and two undos, one entry each.
    EXPECT_EQ(during_, (std::vector<Player::State>(4, Player::kState_Playing)));

    during_.clear();
    // The player stays on the transport and keeps playing, but an inactive document no longer
    // pauses it, even for an unsafe edit.
    document_->Deactivate();
    ASSERT_TRUE(document_->GetUndoer()->PostAction(new EditAction(u"A;Paste", Watch())));
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    EXPECT_EQ(during_, (std::vector<Player::State>(2, Player::kState_Playing)));
}

TEST_F(DocumentUndoPlayback, AnUndoEndingBeforeThePlayPositionMovesItToTheStart)
{
    document_->Deactivate();
    player_->SetState(Player::kState_Stopped);
    document_->SetPlayPosition(800, false);
    // Undoing the action shortens the document to 500 samples.
    ASSERT_TRUE(document_->GetUndoer()->PostAction(
        new EditAction(u"A;Paste", [this](bool done) { document_->duration = done ? 1000 : 500; })));
    // Doing the action sets the duration to 1000, so position 800 is still inside.
    EXPECT_EQ(document_->GetPlayPosition(), 800);
    ASSERT_TRUE(document_->GetUndoer()->Undo());
    // With 500 samples left, 800 lies past the end; the position goes to 0, not to the new end.
    EXPECT_EQ(document_->GetPlayPosition(), 0);
}

TEST_F(DocumentDirtyState, SaveAsCompletionAnnouncesTheFile)
{
    std::vector<zvcore::UTF16String> saved;
    // Declared after the list it fills, so it disconnects before the list is destroyed.
    boost::signals2::scoped_connection connection =
        document_->ConnectDocumentSaved([&](const zvcore::filesupport::File& file) { saved.push_back(file.FullPath()); });
    ASSERT_TRUE(Post(u"A;Paste"));
    std::vector<std::pair<bool, bool>> fired;
    // Connected after the paste, so the first pair recorded is the one from the save.
    document_->GetDirtyStateChangedSignal().connect([&](bool last, bool now) { fired.emplace_back(last, now); });
    EXPECT_TRUE(document_->SaveAsCompletion(zvcore::filesupport::File(u"/tmp/saved.wav")));
    EXPECT_EQ(saved, std::vector<zvcore::UTF16String>{u"/tmp/saved.wav"});
    EXPECT_EQ(fired, (std::vector<std::pair<bool, bool>>{{true, false}}));
    EXPECT_EQ(DirtOf(*document_), kClean);
    EXPECT_TRUE(document_->WasLastFlushAtCurrentUndoStack());
    ASSERT_TRUE(Post(u"A;Cut"));
    // A new action moves the history past the flushed position.
    EXPECT_FALSE(document_->WasLastFlushAtCurrentUndoStack());
}

} // namespace
