/*
 * Tests the objects that capture a document's state and put it back, and the list of documents
 * that one refers to. A restorer or maintainer takes its snapshot when it is constructed, so the
 * fixture tests set up the document, construct the object, change the document and then call
 * RestoreState. MergeIn is checked for what makes two snapshots equal and for which arguments it
 * rejects with an exception. The last test needs no snapshot and works on a DocumentReferrer
 * directly.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Document/DocumentReferrer.h"
#include "Document/DocumentSignals.h"
#include "Document/DocumentStateMaintainer.h"
#include "Document/DocumentStateRestorer.h"
#include "DocumentTestSupport.h"
#include "TestDocument.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/threads/Threads.h"

namespace {

using app::Document;
using doctest::TestDocument;

class DocumentRestorers : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        document_->duration = 1000;
        document_->GetSelectionFinalizedSignal().connect([this] { ++finalized_; });
    }
    // Puts the document in a known state before a capture or a restore. The play position may lie
    // outside the selection, as in Arrange(500, 100, 700), and must stay there, so the selection
    // is set without CTI sync.
    void Arrange(int64_t start, int64_t length, int64_t play)
    {
        document_->SetPlayPosition(play, false);
        document_->SetTimeSelection(start, length, app::kCTISync_None, false);
    }

    // Declared before the document because documents read the time preferences when they are made.
    // Members are destroyed in reverse order, so the document also goes before the settings end.
    doctest::ApplicationSettingsScope settings_;
    boost::intrusive_ptr<TestDocument> document_ = TestDocument::Create();
    int finalized_ = 0;
};

TEST_F(DocumentRestorers, RestoreTheSelectionAndTheActionRegion)
{
    // Captured without a selection: the play position (its left) comes back with it (mode 1).
    Arrange(0, 0, 100);
    document_->SetActionRegion(5, 6);
    boost::intrusive_ptr<app::DocumentStateRestorer> empty(new app::DocumentStateRestorer(document_));
    // Changes each captured value, so that the checks below can pass through the restore alone.
    Arrange(300, 200, 700);
    document_->SetActionRegion(0, 0);
    empty->RestoreState();
    EXPECT_EQ(document_->GetSelectionLength(), 0);
    EXPECT_EQ(document_->GetPlayPosition(), 100);
    EXPECT_EQ(document_->GetActionRegionLeft(), 5);
    EXPECT_EQ(document_->GetActionRegionLength(), 6);
    // Two Arrange calls and one restore have run by now, and together they raised the signal once.
    EXPECT_EQ(finalized_, 1);

    // Captured with one (mode 2): the play position moves only when it stood at the start.
    Arrange(200, 100, 0);
    boost::intrusive_ptr<app::DocumentStateRestorer> range(new app::DocumentStateRestorer(document_));
    Arrange(500, 100, 700);
    // The play position is at 700 while the selection starts at 500, so it stays. In the next
    // round both are 500, and it moves to the restored start, 200.
    range->RestoreState();
    EXPECT_EQ(document_->GetSelectionLeft(), 200);
    EXPECT_EQ(document_->GetSelectionLength(), 100);
    EXPECT_EQ(document_->GetPlayPosition(), 700);
    Arrange(500, 100, 500);
    range->RestoreState();
    EXPECT_EQ(document_->GetPlayPosition(), 200);

    // Values set afterwards are what comes back.
    range->SetTimeSelection(40, 0);
    range->SetActionRegion(40, 0);
    // The replaced length of 0 means no selection comes back, and the play position goes from 200
    // to the new left edge, 40.
    range->RestoreState();
    EXPECT_EQ(document_->GetSelectionLength(), 0);
    EXPECT_EQ(document_->GetPlayPosition(), 40);
    EXPECT_EQ(document_->GetActionRegionLeft(), 40);
}

TEST_F(DocumentRestorers, MergeOnlyEqualState)
{
    Arrange(200, 100, 0);
    document_->SetActionRegion(10, 20);
    boost::intrusive_ptr<app::DocumentStateRestorer> first(new app::DocumentStateRestorer(document_));
    struct Row {
        const char* what;
        int64_t left, length, regionLeft, regionLength;
        bool merges;
    };
    // After the equal row, each row differs from the first restorer in one value by one, so a
    // comparison that skipped a field would fail under that row's name.
    const Row rows[] = {
        {"equal", 200, 100, 10, 20, true},          {"selection start", 201, 100, 10, 20, false},
        {"selection length", 200, 99, 10, 20, false}, {"region start", 200, 100, 11, 20, false},
        {"region length", 200, 100, 10, 21, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Another document with the same values merges too: documents are not compared.
        boost::intrusive_ptr<app::DocumentStateRestorer> second(new app::DocumentStateRestorer(TestDocument::Create()));
        second->SetTimeSelection(row.left, row.length);
        second->SetActionRegion(row.regionLeft, row.regionLength);
        EXPECT_EQ(first->MergeIn(second), row.merges);
    }

    // The other class or a null pointer is an error and not a refusal: MergeIn throws where
    // unequal values return false, and it does so in both directions.
    boost::intrusive_ptr<app::DocumentStateMaintainer> maintainer(new app::DocumentStateMaintainer(document_));
    EXPECT_THROW(first->MergeIn(maintainer), zvcore::config::Error);
    EXPECT_THROW(maintainer->MergeIn(first), zvcore::config::Error);
    EXPECT_THROW(first->MergeIn(nullptr), zvcore::config::Error);
}

TEST_F(DocumentRestorers, AMaintainerRestoresTheDurationItCaptured)
{
    boost::intrusive_ptr<app::DocumentStateMaintainer> maintainer(new app::DocumentStateMaintainer(document_));
    // The capture was made at a duration of 1000. The restored region is therefore 0 with length
    // 1000, not the present 5000.
    document_->duration = 5000;
    document_->SetActionRegion(300, 10);
    maintainer->RestoreState();
    EXPECT_EQ(document_->GetActionRegionLeft(), 0);
    EXPECT_EQ(document_->GetActionRegionLength(), 1000);

    EXPECT_FALSE(maintainer->MergeIn(new app::DocumentStateMaintainer(TestDocument::Create())));
    boost::intrusive_ptr<TestDocument> same = TestDocument::Create();
    // Must be set before the maintainer below is constructed, since that is when the duration is
    // read.
    same->duration = 1000;
    EXPECT_TRUE(maintainer->MergeIn(new app::DocumentStateMaintainer(same)));
}

TEST(DocumentReferrer, OneEntryPerDocumentInOrder)
{
    doctest::ApplicationSettingsScope settings;
    boost::intrusive_ptr<Document> a = TestDocument::Create(), b = TestDocument::Create(), c = TestDocument::Create();
    app::DocumentReferrer referrer;
    EXPECT_FALSE(referrer.ReferencesOtherDocuments());
    // The repeated a and the later b are dropped, and the first appearance decides the place: a,
    // b, a, c and then b give a, b, c.
    referrer.AddReferencedDocuments({a, b, a, c});
    referrer.AddReferencedDocument(b);
    EXPECT_EQ(referrer.GetReferencedDocuments(), (app::DocumentReferrer::DocumentList{a, b, c}));
    EXPECT_TRUE(referrer.ReferencesDocument(b));
    EXPECT_TRUE(referrer.ReferencesOtherDocuments());
    EXPECT_FALSE(referrer.ReferencesConformingDocument(a));

    // Removing a document that is not in the list leaves the list as it is.
    referrer.RemoveReferencedDocument(TestDocument::Create());
    referrer.RemoveReferencedDocuments({b});
    EXPECT_EQ(referrer.GetReferencedDocuments(), (app::DocumentReferrer::DocumentList{a, c}));
    EXPECT_FALSE(referrer.ReferencesDocument(b));
    referrer.RemoveAllReferencedDocuments();
    EXPECT_FALSE(referrer.ReferencesOtherDocuments());
}

} // namespace
