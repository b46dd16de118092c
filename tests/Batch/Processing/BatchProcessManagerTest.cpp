// The batch process manager's list: which documents it takes (waveform documents with a rate,
// each once), the statuses it tells (a busy document waits), and the documents it lets go, also
// when the document manager closes them.

#include <vector>

#include <gtest/gtest.h>

#include "Asset/Asset.h"
#include "Batch/Processing/BatchProcessManager.h"
#include "Document/DocumentManager.h"
#include "SessionTestSupport.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/MultiAsyncOperation.h"

namespace {

using app::BatchProcessManager;
using wavedoctest::WaveDocumentPtr;

// Drives the shared BatchProcessManager through its public calls and checks its answers, first for
// the document list and then for the favorite it holds. The fixture connects to the added and
// removed signals before a test body runs and stores each list they send, so a test can check how
// often something was told as well as what was told. The manager comes from Get() and is not made
// by the fixture, so whatever a test puts in it has to be taken out again. Documents reach it
// directly or are also opened in the document manager, whose closing of a document must shrink the
// list too.
class BatchProcessList : public wavedoctest::WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        added_ = manager.GetDocumentsAddedSignal().connect(
            [this](const BatchProcessManager::WaveDocumentList& documents) { added.push_back(documents); });
        removed_ = manager.GetDocumentsRemovedSignal().connect(
            [this](const BatchProcessManager::WaveDocumentList& documents) { removed.push_back(documents); });
    }
    void TearDown() override
    {
        // The list is emptied while the handlers are still connected, so this last removal may
        // still write to removed; the fixture must be whole at this point.
        manager.RemoveAllDocuments();
        // Both handlers capture this, so they have to be cut off before the fixture goes away;
        // otherwise a later change of the shared list would write into a destroyed object.
        added_.disconnect();
        removed_.disconnect();
        assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); });
        WaveDocumentTest::TearDown();
    }
    size_t Listed() const { return size_t(std::distance(manager.DocumentBegin(), manager.DocumentEnd())); }

    BatchProcessManager& manager = BatchProcessManager::Get();
    // One entry per signal, not per document: added.size() counts the announcements and
    // added[0].size() the documents in the first one.
    std::vector<BatchProcessManager::WaveDocumentList> added, removed;

private:
    boost::signals2::connection added_, removed_;
};

TEST_F(BatchProcessList, OnlyWaveformDocumentsWithARateJoinEachOnce)
{
    const WaveDocumentPtr a = NewDocument(4800), b = NewDocument(4800);
    // A rate of 0 is the case to be turned away. The creation itself may already give null for it,
    // which is why the pointer is tested before it is handed over below.
    const WaveDocumentPtr rateless =
        wavedoctest::AsWave(app::WaveDocument::CreateNew(u"No rate", hbe::AudioFormat::CreateDefaultAudioFormat(2, 0), false));
    const sessiontest::SessionPtr session = sessiontest::NewSession(0, u"Other.hvsx");
    // Three entries with a given twice: the list takes two documents and tells them in a single
    // signal.
    manager.AddDocuments(BatchProcessManager::WaveDocumentList{a, a, b});
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].size(), 2u);
    EXPECT_EQ(Listed(), 2u);

    manager.AddDocuments(BatchProcessManager::WaveDocumentList{b, a});
    manager.AddDocument(session);
    if (rateless)
        manager.AddDocument(rateless);
    EXPECT_EQ(added.size(), 1u) << "nothing new, nothing told";
    EXPECT_EQ(Listed(), 2u);
    EXPECT_FALSE(BatchProcessManager::IsDocumentAcceptableForBatchProcess(boost::intrusive_ptr<app::Document>(session)));
    // One acceptable document among those given is enough for true; the session alone gives false.
    EXPECT_TRUE(BatchProcessManager::AreAnyDocumentsValid({session, a}));
    EXPECT_FALSE(BatchProcessManager::AreAnyDocumentsValid({session}));
    EXPECT_EQ(manager.GetValidatedDocumentStatus(a), BatchProcessManager::kDocStatus_NeedsProcessing);
    EXPECT_TRUE(manager.GetDocumentStatusString(a).empty());
    // The session was not made through NewDocument, so the test itself marks it ready for closing.
    session->SetDocumentReadyForClose();
}

TEST_F(BatchProcessList, ABusyDocumentWaitsAndIsCancelledWhenItLeaves)
{
    const WaveDocumentPtr a = NewDocument(4800), b = NewDocument(4800);
    manager.AddDocuments(BatchProcessManager::WaveDocumentList{a, b});
    // A placeholder job: the asset announces it, nothing runs it, the document is busy.
    const boost::intrusive_ptr<hbe::MultiAsyncOperation> placeholder(
        new hbe::MultiAsyncOperation(u"", u"", std::vector<hbe::AsyncOperationPtr>{}));
    // The job starts after the document was listed, so the waiting status below has to follow the
    // document's present state and not the one it had when it joined.
    a->GetAsset()->StartNewJob(placeholder);
    ASSERT_TRUE(a->IsBusy());
    EXPECT_EQ(manager.GetValidatedDocumentStatus(a), BatchProcessManager::kDocStatus_WaitingForDocument);
    EXPECT_EQ(manager.GetDocumentStatusString(a), u"Waiting...");
    EXPECT_EQ(manager.GetValidatedDocumentStatus(b), BatchProcessManager::kDocStatus_NeedsProcessing);

    const WaveDocumentPtr unlisted = NewDocument(10);
    // Removing a document that was not listed must stay silent: removed is still empty afterwards.
    manager.RemoveDocument(unlisted);
    EXPECT_TRUE(removed.empty());
    EXPECT_EQ(manager.GetValidatedDocumentStatus(unlisted), BatchProcessManager::kDocStatus_NotInList);

    manager.RemoveDocument(a);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], BatchProcessManager::WaveDocumentList{a});
    EXPECT_EQ(manager.GetValidatedDocumentStatus(a), BatchProcessManager::kDocStatus_NotInList);
    // Nothing runs the placeholder, so it would not end by itself; cancelling it and pumping lets
    // the document become idle before the fixture is taken down.
    placeholder->Cancel();
    EXPECT_TRUE(assettest::PumpUntil([&] { return !a->IsBusy(); }));
}

TEST_F(BatchProcessList, ADocumentClosedElsewhereLeavesTheList)
{
    const WaveDocumentPtr a = NewDocument(4800), b = NewDocument(4800);
    app::DocumentManager& documents = app::DocumentManager::Get();
    // Both documents must be open in the document manager first, since it is the closing there
    // that the list has to hear of.
    documents.AddDocuments({a, b});
    manager.AddDocuments(BatchProcessManager::DocumentList{a, b});
    documents.RemoveDocuments({a});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], BatchProcessManager::WaveDocumentList{a});
    EXPECT_EQ(Listed(), 1u);
    manager.RemoveAllDocuments();
    // The entries add up over the test: removed[0] came from the closing of a, removed[1] from
    // emptying the list of what was left, which is b alone.
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[1], BatchProcessManager::WaveDocumentList{b});
    EXPECT_EQ(Listed(), 0u);
}

} // namespace

#include "Batch/Favorites/BatchActionFavorite.h"
#include "Batch/Actions/ConvertSampleTypeBatchAction.h"

namespace {

TEST_F(BatchProcessList, TheFavoriteToRunIsTheManagersOwnCopy)
{
    const boost::intrusive_ptr<app::Favorite> favorite = app::BatchActionFavorite::Create();
    boost::static_pointer_cast<app::BatchActionFavorite>(favorite)->SetBatchAction(new app::ConvertSampleTypeBatchAction);
    favorite->SetDisplayName(u"Before");
    manager.SetFavoriteToExecute(favorite);
    // The rename comes after the hand-over: had the manager kept the same object, its name would
    // now read "After".
    favorite->SetDisplayName(u"After");
    ASSERT_TRUE(manager.GetFavoriteToExecute());
    EXPECT_NE(manager.GetFavoriteToExecute(), favorite);
    EXPECT_EQ(manager.GetFavoriteToExecute()->GetDisplayName(), u"Before");
    // Null takes the favorite away, which also leaves the shared manager without one for the tests
    // that follow.
    manager.SetFavoriteToExecute(nullptr);
    EXPECT_FALSE(manager.GetFavoriteToExecute());
}

} // namespace
