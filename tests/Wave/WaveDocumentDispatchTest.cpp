// The road of an edit after its job ends (the result check, the action posted between state
// restorers or run without a history) and what a waveform document reports of work in progress.
#include <atomic>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sndfile.h>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Document/DocumentStateRestorer.h"
#include "Recovery/CrashRecoveryManager.h"
#include "TempFolders.h"
#include "Undo/MultiUndoer.h"
#include "Wave/AudioSourceSequenceEditor.h"
#include "Wave/MultiOperationDataManager.h"
#include "Wave/WaveDocumentSignals.h"
#include "WaveDocumentTestSupport.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/CDDevice.h"
#include "hbe/ExtractFromCDOperation.h"
#include "hbe/afs/RecoveryFileWriter.h"
#include "hbe/pk/PeakFile.h"
#include "zvaudiofilterhost/AudioFilterDescriptor.h"
#include "zvcore/threads/Gate.h"
#include "zvundo/Action.h"

namespace {

using namespace wavedoctest;
using app::Document;
using app::WaveDocument;

/// Works until its gate opens or it is cancelled, reporting the progress a test gives it; fails
/// with the error given, if any. Notes, last of all its slots, that its end was delivered.
class ProbeJob : public hbe::AsyncOperation {
public:
    explicit ProbeJob(int errorCode = 0, zvcore::UTF16String errorText = {})
        : AsyncOperation(u"Probing...", u"Probe"), errorCode_(errorCode), errorText_(std::move(errorText))
    {
        // This slot comes last, so a test that has seen `delivered` can check at once what the
        // document did on the job's end, without pumping again.
        ConnectToProcessingFinishedSignal([this](hbe::AsyncOperationPtr) { delivered = true; }, 1000);
    }

    // May be called before the job starts, as the result checks do; the loop in Process() then
    // ends at its first look at the gate. TearDown() opens the gates again, also those of jobs
    // that have already ended.
    void Open() { gate_.Open(); }
    // The value reaches GetProgress() exactly as given, without clamping, so a test can feed the
    // document negative, huge or NaN progress.
    void Report(float progress) { progress_ = progress; }
    float GetProgress() const override { return progress_; }
    // Counts the call before passing it on, which lets a test tell a document that cancelled the
    // job (1) from one that left it running (0).
    void Cancel() override
    {
        ++cancels;
        AsyncOperation::Cancel();
    }

    // Set once Process() has been entered and not reset. Tests poll it from the main thread while
    // a worker writes it, hence the atomic.
    std::atomic<bool> running{false};
    std::atomic<bool> delivered{false};
    std::atomic<int> cancels{0};

protected:
    void Process() override
    {
        running = true;
        // Each wait on the gate is short and the cancel request is looked at before it, so a
        // cancelled job leaves the loop though its gate was never opened.
        while (!IsCancelRequested() && !gate_.PassThrough(2)) {
        }
        // Code 0 means no error. With another code the job throws whichever way it left the loop,
        // so a failing job that gets cancelled throws as well.
        if (errorCode_ != 0)
            throw hbe::AsyncOperationException(hbe::AsyncOperationError(errorCode_, errorText_));
    }

private:
    const int errorCode_;
    const zvcore::UTF16String errorText_;
    std::atomic<float> progress_{0.0f};
    zvcore::threads::Gate gate_;
};

using ProbePtr = boost::intrusive_ptr<ProbeJob>;

/// An effect that says what kind of process it is.
class KindOfEffect : public zvaudiofilterhost::AudioFilter {
public:
    // The two flags are what the document reads back when it decides whether an effect is an
    // offline process and whether it can change the length of the audio.
    KindOfEffect(bool offline, bool changesDuration)
        : AudioFilter(Descriptor()), offline_(offline), changesDuration_(changesDuration)
    {
    }
    bool IsOfflineProcess() const override { return offline_; }
    bool CanChangeDuration() const override { return changesDuration_; }

private:
    static const zvaudiofilterhost::AudioFilterDescriptor& Descriptor()
    {
        // The base class is built before the members, so its descriptor cannot be a member of the
        // effect. The local static is built on the first call and shared by the effects made
        // later.
        static const zvaudiofilterhost::AudioFilterDescriptor descriptor(u"test.kind", u"Kind", {}, {}, {});
        return descriptor;
    }
    const bool offline_;
    const bool changesDuration_;
};

// Makes a selection in which every sample of every channel has the same value. Constant(2, 1000,
// 500, 0.5f) covers samples 1000 to 1499 of two channels at 48 kHz.
hbe::AudioSelection Constant(int channels, int64_t start, int64_t length, float value)
{
    const std::vector<float> samples(static_cast<size_t>(length), value);
    // One buffer serves as the source of all channels, since their content is equal.
    std::vector<const float*> pointers(static_cast<size_t>(channels), samples.data());
    return hbe::CreateAudioSelectionFromBuffers(start, length, channels, pointers.data(), 48000);
}

// Keeps the jobs and documents a test makes through Job() and Keep(), so that TearDown() can end
// them in a fixed order even when a test stopped at a failed assertion.
class WaveDocumentDispatch : public WaveDocumentTest {
protected:
    // The order matters: first the jobs end and their end is delivered while the documents still
    // exist, then the documents drop their histories, and the base fixture goes last.
    void TearDown() override
    {
        for (const ProbePtr& job : jobs_)
            job->Open();
        // A job's end is heard only while the main thread is pumped. A job that was made but
        // neither started nor cancelled would never be delivered, and this wait would fail.
        EXPECT_TRUE(assettest::PumpUntil([&] {
            for (const ProbePtr& job : jobs_)
                if (!job->delivered)
                    return false;
            return true;
        }));
        jobs_.clear();
        // The restorers in the histories hold the documents: closing lets them go.
        for (const WaveDocumentPtr& document : documents_)
            document->SetDocumentReadyForClose();
        documents_.clear();
        WaveDocumentTest::TearDown();
    }

    // Returns the pointer it stores, so a document can be made and registered in one expression. A
    // document left out would not be made ready for close by TearDown().
    WaveDocumentPtr Keep(WaveDocumentPtr document)
    {
        documents_.push_back(document);
        return document;
    }
    ProbePtr Job(int errorCode = 0, zvcore::UTF16String errorText = {})
    {
        jobs_.emplace_back(new ProbeJob(errorCode, std::move(errorText)));
        return jobs_.back();
    }
    // The value stays set after the test, so a test that depends on a preference writes it itself,
    // in each row where the rows differ.
    static void SetPreference(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool value)
    {
        app::ApplicationSettings::Get().SetValue<bool>(section, key, value, nullptr, kFile);
    }
    // Fetches the sequence and its samples anew on each call, so the value shows the edit, undo or
    // redo that has just run.
    static float Sample(const WaveDocument& document, int64_t position)
    {
        return wavetest::Samples(*document.GetWaveAsset()->GetAudioSourceSequence(false), 0)[size_t(position)];
    }

    std::vector<ProbePtr> jobs_;
    std::vector<WaveDocumentPtr> documents_;
};

// --- the result check

TEST_F(WaveDocumentDispatch, AResultIsUsedWhenFinishedOrCancelledWithPartialDataAllowed)
{
    const WaveDocumentPtr document = Keep(NewDocument(1000));
    // The gate opens before the start because the row is checked right afterwards without pumping:
    // the job has to be over when ProcessStart(true) returns.
    auto finished = [&]() -> hbe::AsyncOperationPtr {
        ProbePtr job = Job();
        job->Open();
        EXPECT_TRUE(job->ProcessStart(true));
        return job;
    };
    // ProcessStart() returns true for this job too. The error thrown in Process() shows in the
    // job's outcome, not in that return value.
    auto failed = [&]() -> hbe::AsyncOperationPtr {
        ProbePtr job = Job(5, u"No.");
        job->Open();
        EXPECT_TRUE(job->ProcessStart(true));
        return job;
    };
    // Cancelled without having been started, which is enough to give it the outcome the check
    // looks at.
    auto cancelledEffect = [&]() -> hbe::AsyncOperationPtr {
        ProbePtr job = Job();
        job->Cancel();
        return job;
    };
    // The extraction is cancelled and not run, so it can do without a device. It matters here for
    // its type, which sets it apart from a cancelled effect, and it is not among the jobs
    // TearDown() waits for.
    auto cancelledExtraction = []() -> hbe::AsyncOperationPtr {
        hbe::AsyncOperationPtr extraction(new hbe::ExtractFromCDOperation(u"Extracting...", u"Extract", nullptr, 0));
        extraction->Cancel();
        return extraction;
    };
    struct Row {
        const char* name;
        std::function<hbe::AsyncOperationPtr()> make;
        bool allowPartial;
        bool partialPreference;
        bool used;
    };
    // The rows for no operation and for a failed one have both switches on, so nothing but the
    // operation itself can be the cause of the refusal.
    const Row rows[] = {
        {"none", [] { return hbe::AsyncOperationPtr(); }, true, true, false},
        {"finished", finished, false, false, true},
        // A cancelled extraction keeps what it read whatever the preference says; the caller decides.
        {"cancelled extraction, partial allowed", cancelledExtraction, true, false, true},
        {"cancelled extraction, partial not allowed", cancelledExtraction, false, true, false},
        // A cancelled effect needs both.
        {"cancelled effect, preference off", cancelledEffect, true, false, false},
        {"cancelled effect, both", cancelledEffect, true, true, true},
        {"cancelled effect, partial not allowed", cancelledEffect, false, true, false},
        {"failed", failed, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SetPreference(app::kSection_RootPrefsData, app::kPref_Data_UsePartialDataWhenEffectCanceled,
                      row.partialPreference);
        EXPECT_EQ(document->CheckAsyncOperationResult(row.make(), row.allowPartial), row.used);
    }
}

// --- executing actions

TEST_F(WaveDocumentDispatch, AnExecutedActionIsUndoneAndRedoneWithTheStateAroundIt)
{
    struct Row {
        const char* name;
        // A left or length of -1 stands for the selection's own value, and the two are replaced
        // independently: -1 and 10 with the selection 1000, 500 give the region 1000, 10.
        int64_t regionLeft, regionLength;
        int64_t expectedLeft, expectedLength;
    };
    for (const Row& row : {Row{"the selection's region", -1, -1, 1000, 500}, Row{"a region of its own", 4000, 10, 4000, 10},
                           Row{"the selection's start only", -1, 10, 1000, 10}}) {
        SCOPED_TRACE(row.name);
        const WaveDocumentPtr document = Keep(NewDocument(48000));
        // The state before the edit differs in all four numbers from the state after it, so a
        // value that was not restored cannot pass unnoticed.
        document->SetTimeSelection(200, 100, app::kCTISync_Always, false);
        document->SetActionRegion(7, 3);
        const float original = Sample(*document, 1200);
        app::AudioSourceSequenceEditor editor(document->GetWaveAsset()->GetAudioSourceSequence(false));

        // The repair writes 0.5 over samples 1000 to 1499, and position 1200 lies inside them. The
        // selection and region passed along become the state after the action, which redo has to
        // bring back.
        document->ExecuteAction(editor.CreateRepairAction(1000, 500, Constant(2, 1000, 500, 0.5f)), 1000, 500,
                                app::kCTISync_Always, row.regionLeft, row.regionLength);
        EXPECT_EQ(Sample(*document, 1200), 0.5f);
        // A new document's history already holds one entry for opening, so the edit makes it two.
        EXPECT_EQ(document->GetUndoer()->size(), 2u);
        EXPECT_EQ(document->GetSelectionLeft(), 1000);
        EXPECT_EQ(document->GetSelectionLength(), 500);
        EXPECT_EQ(document->GetActionRegionLeft(), row.expectedLeft);
        EXPECT_EQ(document->GetActionRegionLength(), row.expectedLength);

        // Moves the selection away first. The 200, 100 found after the undo must then come from
        // the entry and not from what happened to be set.
        document->SetTimeSelection(0, 0, app::kCTISync_Always, false);
        ASSERT_TRUE(document->GetUndoer()->Undo());
        EXPECT_EQ(Sample(*document, 1200), original);
        EXPECT_EQ(document->GetSelectionLeft(), 200);
        EXPECT_EQ(document->GetSelectionLength(), 100);
        EXPECT_EQ(document->GetActionRegionLeft(), 7);
        EXPECT_EQ(document->GetActionRegionLength(), 3);

        // Redo has to bring back both the audio and the state after the edit, including a region
        // that was derived from the selection by way of -1.
        ASSERT_TRUE(document->GetUndoer()->Redo());
        EXPECT_EQ(Sample(*document, 1200), 0.5f);
        EXPECT_EQ(document->GetSelectionLeft(), 1000);
        EXPECT_EQ(document->GetSelectionLength(), 500);
        EXPECT_EQ(document->GetActionRegionLeft(), row.expectedLeft);
        EXPECT_EQ(document->GetActionRegionLength(), row.expectedLength);
    }
}

TEST_F(WaveDocumentDispatch, WithoutUndoOnlyTheAudioChangesAndTheRecoveryDataIsWritten)
{
    hvtest::TempDir recovery;
    // The manager points to the temporary folder just while the document is created, then to an
    // empty Dir. The document goes on writing to the file it was given, while later documents put
    // nothing in this folder.
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir(zvcore::UTF8to16(recovery.Path().string())));
    const WaveDocumentPtr document = Keep(NewDocument(48000));
    app::CrashRecoveryManager::GetInstance().Initialize(zvcore::filesupport::Dir());
    std::vector<std::filesystem::path> files;
    // Searched recursively and by extension, so the test does not depend on how the manager
    // arranges its sub-folders.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(recovery.Path()))
        if (entry.path().extension() == zvcore::UTF16to8(hbe::afs::RecoveryFileWriter::kFileExtension))
            files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    // With the file removed, its presence after the edit proves that the edit wrote it, rather
    // than the creation of the document.
    std::filesystem::remove(files[0]);

    document->SetTimeSelection(200, 100, app::kCTISync_Always, false);
    document->SetActionRegion(7, 3);
    document->SetExecuteWithoutUndo(true);
    EXPECT_TRUE(document->GetExecuteWithoutUndo());
    app::AudioSourceSequenceEditor editor(document->GetWaveAsset()->GetAudioSourceSequence(false));
    // The same edit as with undo, but the selection and the region passed here must be ignored:
    // without an entry there is no state to put around the action.
    document->ExecuteAction(editor.CreateRepairAction(1000, 500, Constant(2, 1000, 500, 0.5f)), 1000, 500,
                            app::kCTISync_Always, -1, -1);

    EXPECT_EQ(Sample(*document, 1200), 0.5f);
    EXPECT_EQ(document->GetUndoer()->size(), 1u) << "only the open action";
    EXPECT_EQ(document->GetSelectionLeft(), 200);
    EXPECT_EQ(document->GetSelectionLength(), 100);
    EXPECT_EQ(document->GetActionRegionLeft(), 7);
    EXPECT_EQ(document->GetActionRegionLength(), 3);
    EXPECT_TRUE(std::filesystem::exists(files[0])) << "written again at once";
    document->SetExecuteWithoutUndo(false);
    EXPECT_FALSE(document->GetExecuteWithoutUndo());
}

TEST_F(WaveDocumentDispatch, NoActionOrNoHistoryDoesNothing)
{
    const WaveDocumentPtr document = Keep(NewDocument(48000));
    document->SetTimeSelection(200, 100, app::kCTISync_Always, false);
    document->SetActionRegion(7, 3);
    // The selection that comes with the null action must be ignored as well, so 200 and 7 stay.
    document->ExecuteAction(nullptr, 1000, 500, app::kCTISync_Always, -1, -1);
    EXPECT_EQ(document->GetUndoer()->size(), 1u);
    EXPECT_EQ(document->GetSelectionLeft(), 200);
    EXPECT_EQ(document->GetActionRegionLeft(), 7);

    // Made ready for close, the document has no history: nothing is applied, with or without undo.
    const float original = Sample(*document, 1200);
    // Closing drops the history, but the audio can still be read, which the checks below rely on.
    // TearDown() calls this a second time on the same document.
    document->SetDocumentReadyForClose();
    ASSERT_FALSE(document->GetUndoer());
    app::AudioSourceSequenceEditor editor(document->GetWaveAsset()->GetAudioSourceSequence(false));
    for (bool withoutUndo : {false, true}) {
        SCOPED_TRACE(withoutUndo ? "without undo" : "with undo");
        document->SetExecuteWithoutUndo(withoutUndo);
        // Held in a variable so that it can be asked afterwards whether it was done. Each pass
        // makes a new one, so the second does not inherit anything from the first.
        const boost::intrusive_ptr<zvundo::Action> action =
            editor.CreateRepairAction(1000, 500, Constant(2, 1000, 500, 0.5f));
        document->ExecuteAction(action, 1000, 500, app::kCTISync_Always, -1, -1);
        EXPECT_FALSE(action->IsDone());
        EXPECT_EQ(Sample(*document, 1200), original);
        EXPECT_EQ(document->GetSelectionLeft(), 200);
        EXPECT_EQ(document->GetSelectionLength(), 100);
        EXPECT_EQ(document->GetActionRegionLeft(), 7);
        EXPECT_EQ(document->GetActionRegionLength(), 3);
    }
}

TEST_F(WaveDocumentDispatch, AnExportsEndIsAnnounced)
{
    const WaveDocumentPtr document = Keep(NewDocument());
    std::vector<bool> heard;
    // Keeps the results in order, so the check covers both the number of announcements and the
    // value each of them carried.
    document->GetExportFinishedSignal().connect([&](boost::intrusive_ptr<WaveDocument> from, bool success) {
        EXPECT_EQ(from, document);
        heard.push_back(success);
    });
    document->OnExportFinished(true);
    document->OnExportFinished(false);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // A restorer holds its document. Passing null afterwards takes it out again, so the document
    // is not kept alive by its own post-action state.
    document->SetPostActionState(new app::DocumentStateRestorer(document));
    document->SetPostActionState(nullptr);
}

TEST_F(WaveDocumentDispatch, AChainKeepsItsAudioInOneHolder)
{
    boost::intrusive_ptr<app::MultiOperationDataManager> data(new app::MultiOperationDataManager);
    EXPECT_TRUE(data->GetSelection().empty());
    data->SetSelection(Constant(2, 0, 10, 0.25f));
    // The size of a selection is its number of channels; its length in samples comes from
    // GetSelectionLength().
    EXPECT_EQ(data->GetSelection().size(), 2u);
    EXPECT_EQ(hbe::GetSelectionLength(data->GetSelection()), 10);
}

// --- what the document is busy with

TEST_F(WaveDocumentDispatch, TheCurrentJobDecidesTheBusyType)
{
    enum class Kind { None, Own, External, Preview };
    struct Row {
        const char* name;
        Kind kind;
        Document::BusyType type;
        bool busy;
    };
    for (const Row& row : {Row{"idle", Kind::None, Document::kBusyType_None, false},
                           Row{"its own job", Kind::Own, Document::kBusyType_Processing, true},
                           Row{"a job from outside", Kind::External, Document::kBusyType_External, true},
                           // A document that only renders an effect preview counts as idle.
                           Row{"a preview job only", Kind::Preview, Document::kBusyType_Preview, false}}) {
        SCOPED_TRACE(row.name);
        const WaveDocumentPtr document = Keep(NewDocument(1000));
        int busySignals = 0;
        std::vector<bool> previewSignals;
        document->GetBusyStateChangedSignal().connect([&](boost::intrusive_ptr<Document>, bool) { ++busySignals; });
        // The two signals are recorded separately because a preview job must be heard on this one
        // and leave the general one silent.
        document->GetPreviewBusyStateChangedSignal().connect(
            [&](boost::intrusive_ptr<Document>, bool busy) { previewSignals.push_back(busy); });
        // A job made is a job started: the fixture waits for every one to end.
        const ProbePtr job = row.kind == Kind::None ? ProbePtr() : Job();
        // The type of the third argument picks the overload: an int starts the document's own job,
        // a bool a job from outside, with true for a preview. Replacing 50 by a bool would still
        // compile but test another kind of job.
        if (row.kind == Kind::Own)
            document->StartAsyncOperation(job, {}, 50);
        else if (row.kind != Kind::None)
            document->StartAsyncOperation(job, {}, row.kind == Kind::Preview);
        EXPECT_EQ(document->GetBusyType(), row.type);
        EXPECT_EQ(document->IsBusy(), row.busy);
        EXPECT_FALSE(document->IsBusyGeneratingDisplay());
        if (row.kind == Kind::None)
            continue;
        EXPECT_EQ(document->GetBusyDescription(), u"Probing...");
        EXPECT_TRUE(document->IsBusyCancellable());

        // Up to here the shut gate kept the job running, so the busy state above could be read
        // without a race against its end.
        job->Open();
        ASSERT_TRUE(assettest::PumpUntil([&] { return job->delivered.load(); }));
        EXPECT_EQ(document->GetBusyType(), Document::kBusyType_None);
        if (row.kind == Kind::Preview) {
            EXPECT_EQ(busySignals, 0);
            EXPECT_EQ(previewSignals, (std::vector<bool>{true, false}));
        } else {
            EXPECT_EQ(busySignals, 2) << "the job's start and end";
            EXPECT_TRUE(previewSignals.empty());
        }
    }
}

TEST_F(WaveDocumentDispatch, PeaksComeFirstExceptForTheProgress)
{
    const WaveDocumentPtr document = Keep(NewDocument(48000));
    const WaveDocument::SequencePtr sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    const ProbePtr job = Job();
    document->StartAsyncOperation(job, {}, 50);
    // Waits until the job is really in Process(), so that two kinds of work are in progress when
    // the peak scan is added.
    ASSERT_TRUE(assettest::PumpUntil([&] { return job->running.load(); }));
    // The job's own estimate is -1 here, so the non-negative time checked further down can only
    // come from the peaks.
    ASSERT_EQ(job->GetTimeLeftInOperationInSeconds(), -1.0) << "unknown without progress";

    // Nothing below pumps the main thread, so the scan is not heard to end meanwhile.
    ASSERT_TRUE(sequence->TryRescanPeak(true));
    // The job is still running behind its shut gate; its type, description and ability to be
    // cancelled are hidden while the peaks are being made.
    EXPECT_EQ(document->GetBusyType(), Document::kBusyType_GeneratingDisplay);
    EXPECT_TRUE(document->IsBusy());
    EXPECT_TRUE(document->IsBusyGeneratingDisplay());
    EXPECT_FALSE(document->IsBusyCancellable()) << "peaks are not cancelled";
    EXPECT_EQ(document->GetBusyDescription(), sequence->GetPeakProgressText());
    EXPECT_GE(document->GetBusyTimeLeft(), 0.0) << "the peaks' estimate, not the job's";

    // The progress is the job's, as it reports it (the peaks' never passes 100), in whole percent.
    struct Progress {
        float reported;
        unsigned int shown;
    };
    // 250.75 loses its fraction, negative values and NaN become 0, and 1e20 stops at the largest
    // unsigned int. In C++ a direct cast of the last three is undefined, so the document has to
    // sort them out before it converts.
    for (const Progress& p : {Progress{250.75f, 250u}, Progress{-3.0f, 0u},
                              Progress{std::numeric_limits<float>::quiet_NaN(), 0u}, Progress{1e20f, ~0u}}) {
        SCOPED_TRACE(p.reported);
        job->Report(p.reported);
        EXPECT_EQ(document->GetBusyProgress(), p.shown);
    }

    // Cancelling leaves the peaks alone and cancels the job.
    document->CancelBusy();
    EXPECT_EQ(job->cancels.load(), 1);
    EXPECT_TRUE(sequence->IsGeneratingPeaks());
    // Waits for both kinds of work, after which the progress, time and description must be back at
    // their idle values.
    ASSERT_TRUE(assettest::PumpUntil([&] { return job->delivered && !sequence->IsGeneratingPeaks(); }));
    EXPECT_EQ(document->GetBusyType(), Document::kBusyType_None);
    EXPECT_EQ(document->GetBusyProgress(), 0u);
    EXPECT_EQ(document->GetBusyTimeLeft(), 0.0);
    EXPECT_EQ(document->GetBusyDescription(), u"");
}

TEST_F(WaveDocumentDispatch, CancellingAnAlertOnlyClearsIt)
{
    const WaveDocumentPtr document = Keep(NewDocument(1000));
    const ProbePtr job = Job();
    document->StartAsyncOperation(job, {}, 50);
    // The alert hides the running job: type, description and time left are now the alert's,
    // although the job has not stopped.
    document->CreateAlert(u"Insert a disc.", Document::kAlertType_Info, true);
    EXPECT_EQ(document->GetBusyType(), Document::kBusyType_Alert);
    EXPECT_TRUE(document->IsBusy());
    EXPECT_TRUE(document->IsBusyCancellable());
    EXPECT_EQ(document->GetBusyDescription(), u"Insert a disc.");
    EXPECT_EQ(document->GetBusyTimeLeft(), 0.0);

    document->CancelBusy();
    EXPECT_EQ(document->GetAlertType(), Document::kAlertType_None);
    EXPECT_EQ(job->cancels.load(), 0) << "the job runs on";
    // The gate is still shut, so with the alert gone the job underneath decides the type again.
    EXPECT_EQ(document->GetBusyType(), Document::kBusyType_Processing);
}

TEST_F(WaveDocumentDispatch, APitchScanIsProcessingAndCancellingStopsIt)
{
    const WaveDocumentPtr document = Keep(NewDocument());
    const WaveDocument::SequencePtr sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
    // Silence far longer than a scan could walk before the test's bound: only a stop ends it.
    ASSERT_TRUE(sequence->AddAudio(Constant(2, 100'000'000'000LL, 10, 0.5f), false));
    // At 48 kHz, sample 100'000'000'000 lies about 24 days into the sequence, which is why the
    // scan is still running at each check below.
    ASSERT_TRUE(sequence->StartPitchProfileScanForTesting());
    // No job was started here. The scan belongs to the sequence, and the document reports it as
    // processing all the same.
    EXPECT_EQ(document->GetBusyType(), Document::kBusyType_Processing);
    EXPECT_TRUE(document->IsBusy());
    EXPECT_TRUE(document->IsBusyCancellable());
    EXPECT_EQ(document->GetBusyDescription(), sequence->GetPitchProfileProgressText());

    document->CancelBusy();
    // The end of the scan is waited for rather than expected at once, since CancelBusy() may
    // return before the scan has stopped.
    ASSERT_TRUE(assettest::PumpUntil([&] { return !sequence->IsScanningPitchProfile(); }));
    EXPECT_EQ(document->GetBusyType(), Document::kBusyType_None);
}

TEST_F(WaveDocumentDispatch, OnlyTheDocumentsOwnFailedJobRaisesAnAlert)
{
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "its own job" : "a job from outside");
        const WaveDocumentPtr document = Keep(NewDocument(1000));
        // The error text should reach the alert unchanged, while the status message is built from
        // the job's name, Probe.
        const ProbePtr job = Job(7, u"The disk is full.");
        if (own)
            document->StartAsyncOperation(job, {}, 50);
        else
            document->StartAsyncOperation(job, {}, false);
        job->Open();
        ASSERT_TRUE(assettest::PumpUntil([&] { return job->delivered.load(); }));
        if (own) {
            EXPECT_EQ(document->GetAlertType(), Document::kAlertType_Error);
            EXPECT_EQ(document->GetAlertMessage(), u"The disk is full.");
            EXPECT_EQ(document->GetBusyType(), Document::kBusyType_Alert);
        } else {
            EXPECT_EQ(document->GetAlertType(), Document::kAlertType_None);
        }
        // Checked for both kinds of job: a failure from outside raises no alert but still shows in
        // the status.
        EXPECT_EQ(document->GetStatusMessage().first, u"Probe failed to complete");
    }
}

TEST_F(WaveDocumentDispatch, FinishedPeaksAreSavedUnlessThePreferenceSaysNot)
{
    for (bool save : {true, false}) {
        SCOPED_TRACE(save ? "saved" : "not saved");
        SetPreference(app::kSection_RootPrefsMedia, app::kPref_Media_SavePeakFiles, save);
        // A real file is needed because the path of the peak file is derived from it. The two
        // passes use different names, so the second cannot find what the first one saved.
        const std::string path = Write(save ? "saved.wav" : "unsaved.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 48000, 48000);
        const WaveDocumentPtr document = Keep(AsWave(WaveDocument::Create(OpenAsset(path, hbe::PlioxHost::kNativePlugin_Wave))));
        const WaveDocument::SequencePtr sequence = document->GetWaveAsset()->GetAudioSourceSequence(false);
        int busySignals = 0;
        document->GetBusyStateChangedSignal().connect([&](boost::intrusive_ptr<Document>, bool) { ++busySignals; });
        ASSERT_TRUE(sequence->TryRescanPeak(false));
        ASSERT_TRUE(assettest::PumpUntil([&] { return !sequence->IsGeneratingPeaks(); }));
        const std::string peakFile = hbe::pk::PeakFile::GetDefaultPath(path);
        EXPECT_EQ(std::filesystem::exists(peakFile), save);
        EXPECT_EQ(busySignals, 2) << "the scan's start and end, either way";
        // Removing a file that does not exist is no error for std::filesystem::remove, so the pass
        // that saved nothing can share this line.
        std::filesystem::remove(peakFile);
    }
}

TEST_F(WaveDocumentDispatch, OfflineProcessesAndThePreviewPlayerFollowThePreviewComponent)
{
    struct Row {
        const char* name;
        // The first four flags set up the document, the fifth is the argument of both questions,
        // and the last two are the expected answers.
        bool component, offline, changesDuration, previewSequence;
        bool requireDurationChange;
        bool offlineProcess, previewPlayer;
    };
    const Row rows[] = {
        {"no component", false, false, false, true, false, false, false},
        {"a real-time effect", true, false, false, true, false, false, false},
        {"an offline process", true, true, false, true, false, true, true},
        {"an offline process of the same length, a change asked for", true, true, false, true, true, false, false},
        {"an offline process changing the length", true, true, true, true, true, true, true},
        {"without a preview sequence", true, true, true, false, false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WaveDocumentPtr document = Keep(NewDocument(1000));
        app::WaveAsset& asset = *document->GetWaveAsset();
        const WaveDocument::SequencePtr sequence = asset.GetAudioSourceSequence(false);
        if (row.component)
            sequence->SetHvPreviewComponent(new KindOfEffect(row.offline, row.changesDuration));
        if (row.previewSequence)
            asset.SetAudioPreviewSequence(hbe::AudioSourceSequence::CreateByCopy(sequence, u"", false, false));
        // True when the component is an offline process and, if a change of duration is required,
        // can also change it. An offline effect of constant length therefore gives true for false
        // and false for true.
        EXPECT_EQ(document->IsUsingOfflineProcess(row.requireDurationChange), row.offlineProcess);
        // Needs what the line above needs and a preview sequence as well; the last row has the
        // process but no such sequence.
        EXPECT_EQ(document->IsUsingPreviewPlayer(row.requireDurationChange), row.previewPlayer);
    }
    // A document without an asset has no sequence to ask and must answer as an idle one.
    const WaveDocumentPtr empty = Keep(AsWave(WaveDocument::Create(boost::intrusive_ptr<app::WaveAsset>())));
    EXPECT_FALSE(empty->IsUsingOfflineProcess(false));
    EXPECT_FALSE(empty->IsUsingPreviewPlayer(false));
    EXPECT_EQ(empty->GetBusyType(), Document::kBusyType_None);
    EXPECT_FALSE(empty->IsBusyCancellable());
}

} // namespace
