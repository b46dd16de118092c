// Whole-file format changes of a waveform document: a conversion rendered by the back end, which
// also serves callers that wait for the conform-finished signal, and reading the samples at
// another rate.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocumentSignals.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/ConvertSampleTypeRenderOperation.h"
#include "hbe/Marker.h"
#include "hbe/MarkerContainer.h"
#include "hbe/SilenceRenderOperation.h"
#include "hbe/XmpMetadata.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace {

using namespace wavedoctest;
using app::WaveDocument;

// Sets just the target rate; the other conversion parameters keep their default values, so a test
// built on this changes nothing but the rate.
hbe::ConvertSampleTypeParameters ToRate(int rate)
{
    hbe::ConvertSampleTypeParameters parameters;
    parameters.targetSampleRate = rate;
    return parameters;
}

// The fixture owns each document it hands out and records conform signals from all of them in one
// list. A test therefore compares the complete list, in order, to prove that no extra signal came.
class WaveDocumentFormat : public WaveDocumentTest {
protected:
    void TearDown() override
    {
        // The queue has to drain first: a running job may still call back into a document, and the
        // documents are closed and released right after.
        EXPECT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        // Drops the fixture's references while the base fixture is still set up, since its
        // TearDown runs last.
        documents_.clear();
        WaveDocumentTest::TearDown();
    }

    /// A stereo 48 kHz document of `frames` frames whose conform-finished signals are recorded.
    WaveDocumentPtr Document(int64_t frames)
    {
        documents_.push_back(NewDocument(frames));
        const WaveDocumentPtr& document = documents_.back();
        // The handler writes to the fixture through `this`. The scoped connection ends it with the
        // fixture at the latest, and the list it fills outlives TearDown, so a signal sent while
        // closing still has somewhere to go.
        connections_.emplace_back(document->GetConformFinishedSignal().connect(
            [this](boost::intrusive_ptr<WaveDocument>, bool finished) { conforms_.push_back(finished); }));
        return document;
    }
    // Tests take this number before an edit and compare it afterwards, so they don't depend on how
    // many entries a new document starts with.
    static size_t HistorySize(const WaveDocument& document) { return document.GetUndoer()->size(); }
    // Reads the sequence anew on each call, so the answer holds after a conversion, an undo or a
    // redo as well.
    static int Rate(const WaveDocument& document)
    {
        return document.GetWaveAsset()->GetAudioSourceSequence(false)->GetSampleRate();
    }
    static void AddCue(WaveDocument& document, int64_t position)
    {
        document.GetMarkerContainer()->AddMarkers({new hbe::Marker(hbe::kMarkerType_Cue, u"cue", position)});
    }
    // Gives -1 when there are no markers, a value no test expects, so a lost marker shows up as a
    // failed comparison instead of a read from an empty list.
    static int64_t FirstMarker(WaveDocument& document)
    {
        const hbe::MarkerList markers = document.GetMarkerContainer()->GetAllMarkers();
        return markers.empty() ? -1 : markers.front()->GetStart();
    }
    static hbe::XmpMetadata& Xmp(const WaveDocument& document)
    {
        return *document.GetWaveAsset()->GetMetadata()->GetXmpMetadata();
    }
    /// Pumps until the document's job ended and its conform signal was heard.
    bool Finish(size_t conforms)
    {
        // Both conditions are needed, as an idle queue alone doesn't show that the signal was
        // delivered. The count is the total since the fixture began, and more signals than asked
        // for also end the wait, which leaves the exact comparison to the test.
        return assettest::PumpUntil([&] { return hbe::AsyncQueueManager::IsIdle() && conforms_.size() >= conforms; });
    }

    std::vector<WaveDocumentPtr> documents_;
    std::vector<boost::signals2::scoped_connection> connections_;
    std::vector<bool> conforms_;
};

TEST_F(WaveDocumentFormat, ConvertingToTheFormatTheFileHasDoesNothingAtAll)
{
    const WaveDocumentPtr document = Document(4800);
    document->SetTimeSelection(100, 50, app::kCTISync_Always, true);
    const size_t history = HistorySize(*document);
    // A target rate of 0 is treated like the document's own 48000: neither asks for a change.
    for (const int rate : {0, 48000}) {
        document->ConvertSampleType(ToRate(rate));
        // Checked without pumping first, so a job that had been queued by the call would still be
        // visible here.
        EXPECT_TRUE(hbe::AsyncQueueManager::IsIdle());
        EXPECT_FALSE(document->IsBusy());
    }
    // Runs whatever was posted to the main thread, so a late signal, history entry or selection
    // change would be caught by the checks below.
    zvcore::threads::MainThreadQueue::Get().RunUntilIdle();
    EXPECT_EQ(HistorySize(*document), history);
    EXPECT_TRUE(conforms_.empty());
    EXPECT_EQ(document->GetSelectionLeft(), 100);
    EXPECT_EQ(document->GetSelectionLength(), 50);
}

// Halving the rate halves everything counted in samples: 48000 frames become 24000, the cue at
// 24000 moves to 12000 and the time reference goes from 96000 to 48000. Each still stands for the
// same time in seconds.
TEST_F(WaveDocumentFormat, AConversionIsOneEntryWithTheWholeFileAtItsNewLengthSelected)
{
    const WaveDocumentPtr document = Document(48000);
    AddCue(*document, 24000);
    ASSERT_TRUE(Xmp(*document).SetBwfTimeOffset(96000));
    document->SetTimeSelection(100, 50, app::kCTISync_Always, true);
    const size_t history = HistorySize(*document);

    document->ConvertSampleType(ToRate(24000));
    // Nothing has been pumped yet, so the length is still the old 48000; the selection shrinks to
    // 24000 when the job completes.
    EXPECT_EQ(document->GetSelectionLeft(), 0) << "the whole file is selected before the job";
    EXPECT_EQ(document->GetSelectionLength(), 48000);
    ASSERT_TRUE(Finish(1));
    EXPECT_EQ(conforms_, std::vector<bool>{true});
    EXPECT_EQ(Rate(*document), 24000);
    EXPECT_EQ(document->GetDuration(), 24000);
    EXPECT_EQ(document->GetSelectionLeft(), 0);
    EXPECT_EQ(document->GetSelectionLength(), 24000);
    EXPECT_EQ(FirstMarker(*document), 12000) << "markers follow the new rate";
    int64_t bwf = 0;
    ASSERT_TRUE(Xmp(*document).GetBwfTimeOffset(bwf));
    EXPECT_EQ(bwf, 48000) << "the document's own conversion moves the time reference";
    ASSERT_EQ(HistorySize(*document), history + 1);

    // A single undo has to bring back rate, length, marker and time reference together, because
    // the conversion made a single entry.
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_EQ(Rate(*document), 48000);
    EXPECT_EQ(document->GetDuration(), 48000);
    EXPECT_EQ(FirstMarker(*document), 24000);
    ASSERT_TRUE(Xmp(*document).GetBwfTimeOffset(bwf));
    EXPECT_EQ(bwf, 96000);
    ASSERT_TRUE(document->GetUndoer()->Redo());
    EXPECT_EQ(Rate(*document), 24000);
    EXPECT_EQ(document->GetDuration(), 24000);
}

// With no frames there is nothing to resample, yet the rate itself changes, so the job still has
// to run, signal success and be undoable.
TEST_F(WaveDocumentFormat, AnEmptyFileStillMakesAnEntry)
{
    const WaveDocumentPtr document = Document(0);
    const size_t history = HistorySize(*document);
    document->ConvertSampleType(ToRate(44100));
    ASSERT_TRUE(Finish(1));
    EXPECT_EQ(conforms_, std::vector<bool>{true});
    EXPECT_EQ(HistorySize(*document), history + 1);
    EXPECT_EQ(Rate(*document), 44100);
    EXPECT_EQ(document->GetDuration(), 0);
    ASSERT_TRUE(document->GetUndoer()->Undo());
    EXPECT_EQ(Rate(*document), 48000);
}

TEST_F(WaveDocumentFormat, AConversionDrivenByAnExportLeavesTheTimeReferenceAndTheHistory)
{
    const WaveDocumentPtr document = Document(48000);
    AddCue(*document, 24000);
    ASSERT_TRUE(Xmp(*document).SetBwfTimeOffset(96000));
    const size_t history = HistorySize(*document);
    WaveDocument* raw = document.get();
    // Built by hand instead of through ConvertSampleType, so the test decides how the completion
    // is handled.
    const boost::intrusive_ptr<hbe::AsyncOperation> conversion(new hbe::ConvertSampleTypeRenderOperation(
        u"Convert", u"", u"", document->GetWaveAsset()->GetAudioSourceSequence(false), ToRate(24000), false, nullptr));
    // The handler can hold a plain pointer because `documents_` keeps the document alive until
    // TearDown has waited for the queue.
    document->StartAsyncOperation(
        conversion,
        [raw](boost::intrusive_ptr<hbe::AsyncOperation> operation) {
            // Recording is switched off around the completion call and back on straight after, so
            // later edits of the document get their history entries again.
            raw->SetExecuteWithoutUndo(true);
            raw->OnConvertSampleTypeProcessComplete(std::move(operation), false);
            raw->SetExecuteWithoutUndo(false);
        },
        50);
    ASSERT_TRUE(Finish(1));
    EXPECT_EQ(conforms_, std::vector<bool>{true});
    EXPECT_EQ(Rate(*document), 24000);
    EXPECT_EQ(FirstMarker(*document), 12000);
    int64_t bwf = 0;
    ASSERT_TRUE(Xmp(*document).GetBwfTimeOffset(bwf));
    // Compare the document's own conversion, which turns 96000 into 48000: here the marker moves
    // with the rate but the time reference keeps its value.
    EXPECT_EQ(bwf, 96000);
    EXPECT_EQ(HistorySize(*document), history);
}

TEST_F(WaveDocumentFormat, AConversionThatDidNotFinishIsAnnouncedAsFailedWithoutAnEntry)
{
    const WaveDocumentPtr document = Document(4800);
    const WaveDocument::SequencePtr sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    const size_t history = HistorySize(*document);
    // Never run, and (finished) an operation of another kind: the caller waiting for the
    // conform hears of both.
    const boost::intrusive_ptr<hbe::AsyncOperation> pending(
        new hbe::ConvertSampleTypeRenderOperation(u"", u"", u"", sequence, ToRate(24000), false, nullptr));
    // Calls the completion handler directly with an operation that was never started, so its
    // status can't be that of a completed one.
    document->OnConvertSampleTypeProcessComplete(pending, true);
    const boost::intrusive_ptr<hbe::AsyncOperation> silence(
        new hbe::SilenceRenderOperation(u"", u"", sequence, {{0, sequence->GetAudioSourceChannel(0)}}, 0, 100));
    // The empty completion handler keeps the document from acting on the result; the test passes
    // the finished operation on itself below.
    document->StartAsyncOperation(
        silence, [](boost::intrusive_ptr<hbe::AsyncOperation>) {}, 50);
    ASSERT_TRUE(assettest::PumpUntil([] { return hbe::AsyncQueueManager::IsIdle(); }));
    // Makes sure the silence really completed, so that its rejection below comes from its kind and
    // not from its status.
    ASSERT_EQ(silence->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    document->OnConvertSampleTypeProcessComplete(silence, true);
    document->OnConvertSampleTypeProcessComplete(nullptr, true);
    // Three calls but two signals: the pending and the silence operation each report false, while
    // the null operation reports nothing.
    EXPECT_EQ(conforms_, (std::vector<bool>{false, false}));
    EXPECT_EQ(HistorySize(*document), history);
    EXPECT_EQ(Rate(*document), 48000);
}

// The samples stay as they are and just their rate is read differently: 4800 frames last 100 ms at
// 48000 and about 108.8 ms at 44100. Length and marker positions, being counted in samples, don't
// move.
TEST_F(WaveDocumentFormat, ReinterpretingTheRateSelectsTheWholeFileInOneUndoStep)
{
    const WaveDocumentPtr document = Document(4800);
    AddCue(*document, 2400);
    document->SetTimeSelection(100, 50, app::kCTISync_Always, true);
    const size_t history = HistorySize(*document);
    const std::vector<float> before = wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 0);

    document->ReinterpretSampleRate(0);
    document->ReinterpretSampleRate(-44100);
    EXPECT_EQ(HistorySize(*document), history) << "a rate that is not positive is refused";

    document->ReinterpretSampleRate(44100);
    EXPECT_TRUE(hbe::AsyncQueueManager::IsIdle()) << "no job: the change is made at once";
    EXPECT_EQ(Rate(*document), 44100);
    EXPECT_EQ(document->GetDuration(), 4800);
    EXPECT_EQ(document->GetSelectionLeft(), 0);
    EXPECT_EQ(document->GetSelectionLength(), 4800);
    EXPECT_EQ(FirstMarker(*document), 2400) << "markers keep their sample positions";
    // Fetches the sequence again and compares sample by sample for exact equality, which would
    // fail if anything had been resampled.
    EXPECT_EQ(wavetest::Samples(*document->GetWaveAsset()->GetAudioSourceSequence(false), 0), before);
    ASSERT_EQ(HistorySize(*document), history + 1);

    // The whole file was selected before the entry was made, so undo comes back to that.
    ASSERT_TRUE(document->GetUndoer()->Undo());
    // The selection after undo is the whole file and not the earlier 100 and 50, as the entry's
    // starting state was taken after selecting everything.
    EXPECT_EQ(Rate(*document), 48000);
    EXPECT_EQ(document->GetSelectionLeft(), 0);
    EXPECT_EQ(document->GetSelectionLength(), 4800);
    ASSERT_TRUE(document->GetUndoer()->Redo());
    EXPECT_EQ(Rate(*document), 44100);
    // Covers the change, its undo and its redo: none of them announces a conform, which belongs to
    // the conversion job.
    EXPECT_TRUE(conforms_.empty());
}

} // namespace
