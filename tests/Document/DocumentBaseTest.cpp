/*
 * Pins down what a document does by its base class alone: its undo history, identity, activation,
 * alerts, busy state, stored blobs and closing. Slots write into journals, counters or vectors, so
 * tests can compare how many notices were sent and in what order. Ownership runs through intrusive
 * reference counts, which some tests read directly; the closing tests depend on
 * SetDocumentReadyForClose, not Close, to let go of the history. Small subclasses report their
 * destruction or feign a busy state.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Document/DocumentSignals.h"
#include "Document/OpenDocumentAction.h"
#include "DocumentTestSupport.h"
#include "TestDocument.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/MarkerContainer.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::Document;
using doctest::Journal;
using doctest::TestAsset;
using doctest::TestDocument;

/// Documents are made with the settings up.
class DocumentBase : public ::testing::Test {
protected:
    void SetUp() override { zvcore::threads::RegisterMainThread(); }
    // As a fixture member this outlives the documents, which are locals of the test bodies.
    doctest::ApplicationSettingsScope settings_;
};

TEST_F(DocumentBase, StartsWithOnlyTheOpenActionAndAnIdentityOfItsOwn)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    boost::intrusive_ptr<app::MultiUndoer> undoer = document->GetUndoer();
    ASSERT_TRUE(undoer);
    ASSERT_EQ(undoer->size(), 1u);
    // Refers to the pointer inside the history itself, so it is good only while the history is
    // left unchanged.
    const boost::intrusive_ptr<zvundo::Action>& open = *undoer->begin();
    EXPECT_TRUE(dynamic_cast<app::OpenDocumentAction*>(open.get()));
    EXPECT_EQ(open->GetActionType(), u"A;Open");
    EXPECT_EQ(open->GetActionString(), u"Open");
    EXPECT_TRUE(open->IsDone());
    EXPECT_FALSE(app::IsPlaybackSafe(open));

    EXPECT_NE(document->GetUniqueDocID(), zvcore::utility::Guid());
    EXPECT_NE(document->GetUniqueDocID(), TestDocument::Create()->GetUniqueDocID());
    // Unlike the unique ID, the origination ID is still a default Guid until it is set below. Both
    // setters store what they are given, even the same value.
    EXPECT_EQ(document->GetOriginationDocID(), zvcore::utility::Guid());
    const zvcore::utility::Guid copied = zvcore::utility::Guid::Create();
    document->SetOriginationDocID(copied);
    document->SetUniqueDocID(copied);
    EXPECT_EQ(document->GetOriginationDocID(), copied);
    EXPECT_EQ(document->GetUniqueDocID(), copied);
}

TEST_F(DocumentBase, BaseAnswers)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    EXPECT_EQ(document->GetAlertType(), Document::kAlertType_None);
    EXPECT_EQ(document->GetBusyType(), Document::kBusyType_None);
    EXPECT_FALSE(document->IsBusy());
    EXPECT_FALSE(document->IsBusyDirectly());
    EXPECT_TRUE(document->CanClose());
    EXPECT_TRUE(document->IsPlayable());
    EXPECT_TRUE(document->SupportsTimeSelections());
    EXPECT_EQ(document->GetPriorityForClose(), 1);
    EXPECT_FALSE(document->GetMarkerContainer());
    EXPECT_TRUE(document->GetAutoSaveFile().FullPath().empty());
    // The base leaves the caller's list as it came; the entry put in beforehand would show it if
    // the list were cleared.
    std::vector<zvcore::UTF16String> names{u"kept"};
    document->GetChannelNames(names);
    EXPECT_EQ(names, std::vector<zvcore::UTF16String>{u"kept"});

    // Time selections need something to select.
    EXPECT_FALSE(document->CanTimeSelect());
    document->duration = 10;
    EXPECT_TRUE(document->CanTimeSelect());

    // The sample rate is the asset's.
    EXPECT_EQ(document->GetAudioSampleRate(), 0);
    document->asset = new TestAsset(nullptr, 44100);
    EXPECT_EQ(document->GetAudioSampleRate(), 44100);
}

TEST_F(DocumentBase, ActivationReachesTheAssetBeforeTheSignal)
{
    zvcore::threads::RegisterMainThread();
    Journal journal;
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    document->GetActivationStateChangedSignal().connect(
        [&](bool active) { journal.push_back(active ? "signal true" : "signal false"); });

    // Without an asset the signals still fire.
    document->Activate();
    EXPECT_TRUE(document->IsActive());
    document->Deactivate();
    EXPECT_FALSE(document->IsActive());
    EXPECT_EQ(journal, (Journal{"signal true", "signal false"}));

    journal.clear();
    // The asset writes into the same journal as the slot, which makes their order visible. The
    // asset comes first both ways: going inactive does not mirror going active.
    document->asset = new TestAsset(&journal);
    document->Activate();
    EXPECT_TRUE(document->IsActive());
    document->Deactivate();
    EXPECT_FALSE(document->IsActive());
    EXPECT_EQ(journal, (Journal{"asset activated", "signal true", "asset deactivated", "signal false"}));
}

TEST_F(DocumentBase, CloseOnlyAnnouncesIt)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    int willClose = 0;
    document->GetWillCloseSignal().connect([&] { ++willClose; });
    document->Close();
    EXPECT_EQ(willClose, 1);
    EXPECT_TRUE(document->GetUndoer());
}

/// A history action that holds its document, as state restorers do.
class HoldingAction : public zvundo::Action {
public:
    // Closes a ring of strong references: document, undoer, action and back to the document.
    // Reference counting alone cannot free such a ring.
    explicit HoldingAction(boost::intrusive_ptr<Document> document)
        : Action(true, false, u"Hold"), document_(std::move(document))
    {
    }

protected:
    void RedoSelf() override {}
    void UndoSelf() override {}

private:
    boost::intrusive_ptr<Document> document_;
};

/// Notes its own end.
class ObservedDocument : public TestDocument {
public:
    explicit ObservedDocument(bool& destroyed) : TestDocument(kDocumentCreation_None), destroyed_(destroyed) {}
    ~ObservedDocument() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

TEST_F(DocumentBase, ReadyForCloseReleasesTheHistoryThatHoldsIt)
{
    zvcore::threads::RegisterMainThread();
    bool destroyed = false;
    boost::intrusive_ptr<Document> document(new ObservedDocument(destroyed));
    ASSERT_TRUE(document->GetUndoer()->PostAction(new HoldingAction(document)));
    // A raw pointer adds no count. After the reset below only the ring through the history keeps
    // the document alive.
    Document* raw = document.get();
    document.reset();
    EXPECT_FALSE(destroyed) << "the history holds it";

    // Breaking the ring destroys the document during this very call, so raw must not be used
    // afterwards, and the method cannot count on its object once the history is released.
    raw->SetDocumentReadyForClose();
    EXPECT_TRUE(destroyed);
}

TEST_F(DocumentBase, ReadyForCloseEmptiesTheUndoerAndKeepsTheDocumentUsable)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    boost::intrusive_ptr<app::MultiUndoer> undoer = document->GetUndoer();
    // Copied, not referenced as in the first test, because the action must survive the history it
    // came from. The count of 1 below is this very copy.
    const boost::intrusive_ptr<zvundo::Action> open = *undoer->begin();
    document->SetDocumentReadyForClose();
    EXPECT_FALSE(document->GetUndoer());
    undoer.reset();
    // The history and the saved action were the only other holders of the open action.
    EXPECT_EQ(open->RefCount(), 1);
}

TEST_F(DocumentBase, AlertsAndTheirResponses)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    std::vector<bool> busySignals;
    document->GetBusyStateChangedSignal().connect([&](boost::intrusive_ptr<Document> who, bool busy) {
        EXPECT_EQ(who, document);
        busySignals.push_back(busy);
    });

    document->CreateAlert(u"Insert media", Document::kAlertType_Info, true);
    EXPECT_EQ(document->GetAlertType(), Document::kAlertType_Info);
    EXPECT_EQ(document->GetAlertMessage(), u"Insert media");
    EXPECT_TRUE(document->IsAlertOKCancel());
    document->ClearAlert(true);
    EXPECT_EQ(busySignals.size(), 2u);
    EXPECT_EQ(document->GetAlertType(), Document::kAlertType_None);
    EXPECT_EQ(document->GetAlertMessage(), u"");
    EXPECT_FALSE(document->IsAlertOKCancel());

    // A response that answers false stays for the next alert; one that answers true goes.
    std::vector<bool> answers;
    bool keep = true;
    // With keep true the answer is false and the response stays: the first ClearAlert records
    // false. Then keep turns false, the second records true and the response goes, so the third
    // records nothing.
    document->SetAlertResponseFxn([&](bool ok) {
        answers.push_back(ok);
        return !keep;
    });
    document->CreateAlert(u"first", Document::kAlertType_Info, true);
    document->ClearAlert(false);
    document->CreateAlert(u"second", Document::kAlertType_Info, true);
    keep = false;
    document->ClearAlert(true);
    document->CreateAlert(u"third", Document::kAlertType_Info, true);
    document->ClearAlert(true);
    EXPECT_EQ(answers, (std::vector<bool>{false, true}));

    // A response that sets the next one (and answers true) keeps the new one.
    std::vector<std::string> calls;
    // Captures a raw pointer, since a counted one stored inside the document would keep it alive.
    document->SetAlertResponseFxn([&, d = document.get()](bool) {
        calls.push_back("first copy");
        // The new response is set while the old one is still running. The old one's answer of true
        // may remove only itself, or the second copy would never be heard; the third alert then
        // finds no response left.
        d->SetAlertResponseFxn([&](bool) {
            calls.push_back("second copy");
            return true;
        });
        return true;
    });
    document->CreateAlert(u"copy 1", Document::kAlertType_Info, true);
    document->ClearAlert(true);
    document->CreateAlert(u"copy 2", Document::kAlertType_Info, true);
    document->ClearAlert(true);
    document->CreateAlert(u"done", Document::kAlertType_Info, false);
    document->ClearAlert(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"first copy", "second copy"}));

    // Emptied by hand, nothing is called.
    document->SetAlertResponseFxn([&](bool) {
        calls.push_back("never");
        return true;
    });
    document->ClearAlertResponseFxn();
    document->ClearAlert(true);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(DocumentBase, NextMediaMessage)
{
    // The arguments are the total and the copies remaining: 3 - 2 gives "1 of 3". With a total of
    // 0 the text is empty for both remainders tried, and with nothing remaining 2 - 0 gives "2 of
    // 2".
    EXPECT_EQ(Document::GetNextMediaMessage(3, 2),
              u"1 of 3 copies have been successfully burned.  Insert blank media, then click OK to burn the next copy.  "
              u"Click Cancel to skip the remaining copies.");
    EXPECT_EQ(Document::GetNextMediaMessage(0, 0), u"");
    EXPECT_EQ(Document::GetNextMediaMessage(0, 5), u"");
    EXPECT_EQ(Document::GetNextMediaMessage(2, 0).substr(0, 6), u"2 of 2");
}

/// Busy as the test says.
class BusyDocument : public TestDocument {
public:
    BusyDocument() : TestDocument(kDocumentCreation_None) {}
    // Both overrides follow the one field, so they cannot contradict each other, and
    // IsBusyDirectly is tested against a chosen state.
    BusyType GetBusyType() const override { return type; }
    bool IsBusy() const override { return type != kBusyType_None; }
    BusyType type = kBusyType_None;
};

TEST_F(DocumentBase, BusyDirectlyIsAnyBusinessButAnExternalJob)
{
    struct Row {
        Document::BusyType type;
        bool directly;
    };
    // The external row is the telling one: IsBusy is true and the signal carries true, yet
    // IsBusyDirectly answers false.
    const Row rows[] = {
        {Document::kBusyType_None, false},        {Document::kBusyType_Processing, true},
        {Document::kBusyType_GeneratingDisplay, true}, {Document::kBusyType_External, false},
        {Document::kBusyType_Preview, true},      {Document::kBusyType_Alert, true},
    };
    boost::intrusive_ptr<BusyDocument> document(new BusyDocument());
    std::vector<bool> busySignals;
    document->GetBusyStateChangedSignal().connect(
        [&](boost::intrusive_ptr<Document>, bool busy) { busySignals.push_back(busy); });
    std::vector<bool> previewSignals;
    document->GetPreviewBusyStateChangedSignal().connect(
        [&](boost::intrusive_ptr<Document>, bool busy) { previewSignals.push_back(busy); });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        document->type = row.type;
        EXPECT_EQ(document->IsBusyDirectly(), row.directly);
        // The slot has to run before this returns, because back() reads its entry at once.
        document->SendBusyStateChangedSignal();
        EXPECT_EQ(busySignals.back(), row.type != Document::kBusyType_None);
    }
    // The preview signal carries the flag it is given, whatever the document says.
    document->SendPreviewBusyStateChangedSignal(true);
    // A single entry also shows that the six busy notices above went out on a separate signal.
    EXPECT_EQ(previewSignals, std::vector<bool>{true});
}

TEST_F(DocumentBase, ParameterBlobs)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    const Document::ParameterBlobKey key{'r', 'a', 'c', 'k'};
    // A prefix of the other key, so a lookup that compared only part of a key would be caught.
    const Document::ParameterBlobKey other{'r', 'a', 'c'};
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> first(new TestAsset());
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> second(new TestAsset());

    EXPECT_FALSE(document->GetParameterBlob(key));
    document->SetParameterBlob(key, first);
    document->SetParameterBlob(key, second);
    EXPECT_EQ(document->GetParameterBlob(key), second);
    // The 1 is the local pointer; a second count would mean the document still holds the old
    // value.
    EXPECT_EQ(first->RefCount(), 1) << "the first value was replaced, not kept beside";
    EXPECT_FALSE(document->GetParameterBlob(other));
    // Storing null is the way to drop a value: afterwards the key answers as if it had never been
    // set.
    document->SetParameterBlob(key, nullptr);
    EXPECT_FALSE(document->GetParameterBlob(key));
}

TEST_F(DocumentBase, SavedSlotsConnectAtTheBack)
{
    boost::intrusive_ptr<TestDocument> document = TestDocument::Create();
    // The slot is not called in this test. The caller is given the connection to cut it later;
    // letting a boost connection object go would not disconnect by itself.
    boost::signals2::connection connection = document->ConnectDocumentSaved([](const zvcore::filesupport::File&) {});
    EXPECT_TRUE(connection.connected());
    connection.disconnect();
    EXPECT_FALSE(connection.connected());
}

} // namespace
