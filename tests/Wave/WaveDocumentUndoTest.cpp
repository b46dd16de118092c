// The waveform document and its history: the view state around undo and redo, what happens after
// every change of the history, the oldest entry's name.
#include <gtest/gtest.h>

#include "Document/DocumentStateRestorer.h"
#include "Undo/MultiUndoer.h"
#include "Wave/DeleteAction.h"
#include "Wave/WaveDocumentStateRestorer.h"
#include "WaveDocumentTestSupport.h"
#include "zvundo/Action.h"

namespace {

using namespace wavedoctest;
using app::WaveDocumentStateRestorer;

/// An edit that changes nothing; what is tested happens around it.
class NothingAction : public zvundo::Action {
public:
    explicit NothingAction(const zvcore::UTF16String& name) : Action(true, false, name) {}

protected:
    void RedoSelf() override {}
    void UndoSelf() override {}
};

class WaveDocumentUndo : public WaveDocumentTest {
protected:
    void SetUp() override
    {
        WaveDocumentTest::SetUp();
        document_ = NewDocument(48000);
    }
    void TearDown() override
    {
        // The restorers in the history hold the document: closing lets it go.
        if (document_)
            document_->SetDocumentReadyForClose();
        document_.reset();
        WaveDocumentTest::TearDown();
    }

    WaveDocumentPtr document_;
};

TEST_F(WaveDocumentUndo, UndoAndRedoBringBackTheSelectionAndTheActionRegion)
{
    app::WaveDocument& document = *document_;
    document.SetTimeSelection(1000, 500, app::kCTISync_Always, false);
    document.SetActionRegion(1000, 500);
    boost::intrusive_ptr<zvundo::Action> action(new NothingAction(u"Edit"));
    action->SetBeforeRestorer(new WaveDocumentStateRestorer(document_));
    ASSERT_TRUE(document.GetUndoer()->PostAction(action));
    document.SetTimeSelection(20000, 100, app::kCTISync_Always, false);
    document.SetActionRegion(20000, 2500);
    action->SetAfterRestorer(new WaveDocumentStateRestorer(document_));
    document.SetTimeSelection(0, 0, app::kCTISync_Always, false);
    document.SetActionRegion(0, 0);

    ASSERT_TRUE(document.GetUndoer()->Undo());
    EXPECT_EQ(document.GetSelectionLeft(), 1000);
    EXPECT_EQ(document.GetSelectionLength(), 500);
    EXPECT_EQ(document.GetActionRegionLeft(), 1000);
    EXPECT_EQ(document.GetActionRegionLength(), 500);

    ASSERT_TRUE(document.GetUndoer()->Redo());
    EXPECT_EQ(document.GetSelectionLeft(), 20000);
    EXPECT_EQ(document.GetSelectionLength(), 100);
    EXPECT_EQ(document.GetActionRegionLeft(), 20000);
    EXPECT_EQ(document.GetActionRegionLength(), 2500);
}

TEST_F(WaveDocumentUndo, RestorersMergeWhenTheyCaptureTheSameView)
{
    app::WaveDocument& document = *document_;
    document.SetTimeSelection(100, 50, app::kCTISync_Always, false);
    boost::intrusive_ptr<WaveDocumentStateRestorer> first(new WaveDocumentStateRestorer(document_));
    boost::intrusive_ptr<WaveDocumentStateRestorer> same(new WaveDocumentStateRestorer(document_));
    boost::intrusive_ptr<app::DocumentStateRestorer> plain(new app::DocumentStateRestorer(document_));
    document.SetActionRegion(100, 50);
    boost::intrusive_ptr<WaveDocumentStateRestorer> otherRegion(new WaveDocumentStateRestorer(document_));
    document.SetActionRegion(0, 0);
    document.SetTimeSelection(100, 60, app::kCTISync_Always, false);
    boost::intrusive_ptr<WaveDocumentStateRestorer> otherSelection(new WaveDocumentStateRestorer(document_));

    EXPECT_TRUE(first->MergeIn(same));
    EXPECT_FALSE(first->MergeIn(plain)) << "the same values, but not a waveform restorer";
    EXPECT_FALSE(first->MergeIn(otherRegion));
    EXPECT_FALSE(first->MergeIn(otherSelection));
}

TEST_F(WaveDocumentUndo, EveryChangeOfTheHistoryWritesTheRecoveryData)
{
    app::MultiUndoer& undoer = *document_->GetUndoer();
    ASSERT_TRUE(undoer.PostAction(new NothingAction(u"Edit")));
    EXPECT_TRUE(document_->WasLastFlushAtCurrentUndoStack());
    ASSERT_TRUE(undoer.Undo());
    EXPECT_TRUE(document_->WasLastFlushAtCurrentUndoStack());
    ASSERT_TRUE(undoer.Redo());
    EXPECT_TRUE(document_->WasLastFlushAtCurrentUndoStack());
    EXPECT_TRUE(document_->IsDirty(app::Document::kDirtyState_Any)) << "the base's handling ran too";
}

TEST_F(WaveDocumentUndo, PeaksAreRescannedAfterEachChangeUnlessTheDebugFlagIsOff)
{
    const std::string path = Write("take.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000);
    struct Case {
        const char* flag; // null: no entry
        bool rescans;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"true", true}, Case{"false", false}, Case{"0", false}}) {
        SCOPED_TRACE(c.flag ? c.flag : "(none)");
        if (c.flag)
            zvcore::debug::DebugDatabase::Instance().SetValue("RescanPeaksWhenUndoStackChanges", c.flag);
        else
            zvcore::debug::DebugDatabase::Instance().RemoveValue("RescanPeaksWhenUndoStackChanges");
        WaveDocumentPtr document = AsWave(app::WaveDocument::Create(OpenAsset(path, hbe::PlioxHost::kNativePlugin_Wave)));
        const auto sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
        int scans = 0;
        boost::signals2::scoped_connection finished = sequence->GetPeakGenerationFinishedSignal().connect(
            [&](boost::intrusive_ptr<hbe::AudioSequence>) { ++scans; });

        // A deletion leaves the sequence's blocks without all their peaks: the file was never scanned.
        ASSERT_TRUE(document->GetUndoer()->PostAction(new app::AudioSourceSequence::DeleteAction(
            {0, 1}, sequence, 1000, 500, u"Delete", u"A;Delete")));
        EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
        EXPECT_EQ(sequence->IsGeneratingPeaks(), c.rescans);
        if (c.rescans) {
            ASSERT_TRUE(assettest::PumpUntil([&] { return scans == 1; }));
        }
        ASSERT_TRUE(document->GetUndoer()->Undo());
        EXPECT_TRUE(document->WasLastFlushAtCurrentUndoStack());
        // The undone deletion brings back blocks whose peaks the first scan made.
        EXPECT_FALSE(sequence->IsGeneratingPeaks());
        document->SetDocumentReadyForClose();
    }
}

TEST_F(WaveDocumentUndo, TheOldestEntryCanBeRenamed)
{
    ASSERT_TRUE(document_->GetUndoer()->PostAction(new NothingAction(u"Edit")));
    document_->SetFirstHistoryItemString(u"Extract Audio");
    const app::MultiUndoer& undoer = *document_->GetUndoer();
    EXPECT_EQ((*undoer.begin())->GetActionString(), u"Extract Audio");
    EXPECT_EQ((*undoer.rbegin())->GetActionString(), u"Edit");

    // Without a history there is nothing to rename.
    document_->SetDocumentReadyForClose();
    ASSERT_FALSE(document_->GetUndoer());
    document_->SetFirstHistoryItemString(u"Ignored");
}

} // namespace
