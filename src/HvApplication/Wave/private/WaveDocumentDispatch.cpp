// The road of every edit of a waveform document after its job ends (the result check, one action
// between state restorers, or the action alone without a history) and what the document says of
// the work in progress.
#include <cmath>
#include <limits>
#include <utility>

#include "Asset/WaveAsset.h"
#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/MultiUndoer.h"
#include "Wave/WaveDocument.h"
#include "Wave/WaveDocumentSignals.h"
#include "Wave/WaveDocumentStateRestorer.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/ConformOperation.h"
#include "hbe/ExtractFromCDOperation.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvundo/Action.h"

namespace app {

namespace {

// Decides whether a finished job's result may be used and runs an edit's action, with or without
// undo history. The busy queries read the alert, peak generation, the pitch scan and the current
// processing job, and mostly agree on that order of precedence; GetBusyProgress ignores alerts and
// asks the job first, and CancelBusy turns to the job before the scan. The notification handlers
// at the end turn job and scan events into busy signals and alerts.
bool ReadBoolSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key, bool defaultValue)
{
    // The default goes in as the starting value, so it is what comes back if the settings write
    // nothing to it.
    bool value = defaultValue;
    ApplicationSettings::Get().GetValue<bool>(section, key, value, ApplicationSettings::ApplicationSettingsFile);
    return value;
}

// A job's percentage as the busy display shows it: whole percent, never below 0 (a job that
// reports a negative or unknown progress has shown none yet).
unsigned int WholePercent(float progress)
{
    // Written as a negated comparison so that NaN, which compares false with everything, also ends
    // up as 0.
    if (!(progress > 0.0f))
        return 0;
    // Converting a float that does not fit the integer type is undefined in C++, so large values
    // are caught first. There is no cap at 100.
    if (progress >= float(std::numeric_limits<unsigned int>::max()))
        return std::numeric_limits<unsigned int>::max();
    // Drops the fraction: 99.9 shows as 99, so 100 appears only once the job reports it.
    return static_cast<unsigned int>(progress);
}

} // namespace

// --- operation dispatch

void WaveDocument::ExecuteAction(boost::intrusive_ptr<zvundo::Action> action, int64_t left, int64_t length,
                                 CTISyncMode mode, int64_t regionLeft, int64_t regionLength)
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    // A document made ready for close has no history: nothing is edited any more.
    if (!action || !undoer)
        return;
    // Without history the action is carried out directly through Redo, and neither restorers,
    // action region nor time selection are set. An undoer must still exist, as tested above.
    if (impl_->executeWithoutUndo) {
        action->Redo();
        FlushForCrashRecovery();
        return;
    }
    // The order matters from here on: this restorer is made while the document is still in its old
    // state, before the region, the action and the selection change it.
    action->SetBeforeRestorer(new WaveDocumentStateRestorer(this));
    // A -1 takes the selection's value, each argument on its own: left 100 and length 50 with both
    // region arguments at -1 give the region 100, 50.
    SetActionRegion(regionLeft == -1 ? left : regionLeft, regionLength == -1 ? length : regionLength);
    undoer->PostAction(action);
    SetTimeSelection(left, length, mode, true);
    // Made last, so that it belongs to the state with the new selection in place, the one a redo
    // should return to.
    action->SetAfterRestorer(new WaveDocumentStateRestorer(this));
}

bool WaveDocument::CheckAsyncOperationResult(boost::intrusive_ptr<hbe::AsyncOperation> operation,
                                             bool allowPartial) const
{
    if (!operation)
        return false;
    switch (operation->GetOperationStatus()) {
    case hbe::kAsyncOperationStatus_Completed:
        return true;
    case hbe::kAsyncOperationStatus_Cancelled: {
        // What a cancelled extraction read is the disc's audio as far as it got; a cancelled
        // effect leaves a half-processed range, kept only when the user asked for that.
        const bool keepPartial = dynamic_cast<const hbe::ExtractFromCDOperation*>(operation.get()) != nullptr ||
                                 ReadBoolSetting(kSection_RootPrefsData, kPref_Data_UsePartialDataWhenEffectCanceled,
                                                 false);
        // Both are needed: a caller that passes allowPartial as false gets no partial result, not
        // even from a disc extraction.
        return keepPartial && allowPartial;
    }
    // Any other status, such as a failure, gives the caller nothing to apply.
    default:
        return false;
    }
}

bool WaveDocument::GetExecuteWithoutUndo() const { return impl_->executeWithoutUndo; }
void WaveDocument::SetExecuteWithoutUndo(bool withoutUndo) { impl_->executeWithoutUndo = withoutUndo; }

void WaveDocument::SetPostActionState(boost::intrusive_ptr<DocumentStateRestorer> state)
{
    impl_->postActionState = std::move(state);
}

void WaveDocument::OnExportFinished(bool success) { impl_->exportFinished(this, success); }

bool WaveDocument::IsUsingOfflineProcess(bool requireDurationChange) const
{
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    const AudioFilterPtr component = sequence ? sequence->GetHvPreviewComponent() : nullptr;
    // The flag narrows the question: an offline effect that cannot change the duration counts when
    // it is false and does not when it is true.
    return component && component->IsOfflineProcess() && (!requireDurationChange || component->CanChangeDuration());
}

bool WaveDocument::IsUsingPreviewPlayer(bool requireDurationChange) const
{
    // Adds one condition to IsUsingOfflineProcess: a preview sequence has to exist as well.
    if (!impl_->waveAsset || !impl_->waveAsset->HasAudioPreviewSequence())
        return false;
    return IsUsingOfflineProcess(requireDurationChange);
}

// --- busy state

Document::BusyType WaveDocument::GetBusyType() const
{
    const WaveAsset* asset = impl_->waveAsset.get();
    if (!asset)
        return kBusyType_None;
    // The first match wins, so an open alert hides work that is still running behind it.
    if (GetAlertType() != kAlertType_None)
        return kBusyType_Alert;
    if (const SequencePtr sequence = asset->GetAudioSourceSequence(false)) {
        if (sequence->IsGeneratingPeaks())
            return kBusyType_GeneratingDisplay;
        if (sequence->IsScanningPitchProfile())
            return kBusyType_Processing;
    }
    // With no job there is no origin to ask about. The external test comes before the preview
    // test, so a job that is both reports as external.
    if (!asset->GetCurrentProcessingJob(true))
        return kBusyType_None;
    if (asset->IsCurrentProcessingJobFromExternal())
        return kBusyType_External;
    if (asset->IsCurrentProcessingJobFromPreview())
        return kBusyType_Preview;
    return kBusyType_Processing;
}

bool WaveDocument::IsBusy() const
{
    // An effect preview renders while the user goes on working.
    const BusyType type = GetBusyType();
    // An alert counts as busy too, so the document stays busy until it is dismissed.
    return type != kBusyType_None && type != kBusyType_Preview;
}

bool WaveDocument::IsBusyGeneratingDisplay() const
{
    const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr;
    // Asks the sequence directly instead of comparing GetBusyType, so peak generation is still
    // reported while an alert is open.
    return sequence && sequence->IsGeneratingPeaks();
}

bool WaveDocument::IsBusyCancellable() const
{
    const WaveAsset* asset = impl_->waveAsset.get();
    if (!asset)
        return false;
    if (GetAlertType() != kAlertType_None)
        return true;
    const SequencePtr sequence = asset->GetAudioSourceSequence(false);
    // Peak generation cannot be cancelled. The test comes before the job's, so a cancellable job
    // that runs at the same time does not make this true.
    if (!sequence || sequence->IsGeneratingPeaks())
        return false;
    if (sequence->IsScanningPitchProfile())
        return true;
    const Asset::JobPtr job = asset->GetCurrentProcessingJob(true);
    return job && job->GetIsCancelableFromUI();
}

unsigned int WaveDocument::GetBusyProgress() const
{
    const WaveAsset* asset = impl_->waveAsset.get();
    if (!asset)
        return 0;
    // The job's figure is used first, even during peak generation, while GetBusyDescription
    // prefers the peak text. With both running, number and text can describe different work.
    if (const Asset::JobPtr job = asset->GetCurrentProcessingJob(true))
        return WholePercent(job->GetProgress());
    const SequencePtr sequence = asset->GetAudioSourceSequence(false);
    if (!sequence)
        return 0;
    if (sequence->IsGeneratingPeaks())
        return sequence->GetPeakGenerationProgress();
    if (sequence->IsScanningPitchProfile())
        return sequence->GetPitchProfileProgress();
    return 0;
}

zvcore::UTF16String WaveDocument::GetBusyDescription() const
{
    const WaveAsset* asset = impl_->waveAsset.get();
    if (!asset)
        return {};
    if (GetAlertType() != kAlertType_None)
        return GetAlertMessage();
    const SequencePtr sequence = asset->GetAudioSourceSequence(false);
    if (!sequence)
        return {};
    // Same precedence as GetBusyType, so the text fits the reported type. Without a sequence the
    // text is empty even if a job is running.
    if (sequence->IsGeneratingPeaks())
        return sequence->GetPeakProgressText();
    if (sequence->IsScanningPitchProfile())
        return sequence->GetPitchProfileProgressText();
    const Asset::JobPtr job = asset->GetCurrentProcessingJob(true);
    return job ? job->GetProgressDescription() : zvcore::UTF16String();
}

double WaveDocument::GetBusyTimeLeft() const
{
    const WaveAsset* asset = impl_->waveAsset.get();
    // Nothing counts down while an alert waits for the user. The 0.0 also stands for an idle
    // document, so it does not mean that work is about to end.
    if (!asset || GetAlertType() != kAlertType_None)
        return 0.0;
    const SequencePtr sequence = asset->GetAudioSourceSequence(false);
    if (!sequence)
        return 0.0;
    if (sequence->IsGeneratingPeaks())
        return sequence->GetTimeLeftForPeakGenerationInSeconds();
    if (sequence->IsScanningPitchProfile())
        return sequence->GetTimeLeftForScanningPitchProfileInSeconds();
    const Asset::JobPtr job = asset->GetCurrentProcessingJob(true);
    return job ? job->GetTimeLeftInOperationInSeconds() : 0.0;
}

void WaveDocument::CancelBusy()
{
    WaveAsset* asset = impl_->waveAsset.get();
    if (!asset)
        return;
    // One call ends one thing: dismissing an alert leaves a running job alone, and a second call
    // is needed to cancel it.
    if (GetAlertType() != kAlertType_None) {
        ClearAlert(true);
        return;
    }
    if (const Asset::JobPtr job = asset->GetCurrentProcessingJob(true)) {
        hbe::AsyncQueueManager::Cancel(job);
        return;
    }
    // Reached only without a job. Peak generation is not stopped here, in keeping with
    // IsBusyCancellable.
    if (const SequencePtr sequence = asset->GetAudioSourceSequence(false))
        sequence->StopScanPitchProfile();
}

// --- busy notifications

void WaveDocument::OnJobProcessingStarted(boost::intrusive_ptr<hbe::AsyncOperation>, bool) { SendBusyStateChangedSignal(); }

void WaveDocument::OnJobProcessingFinished(boost::intrusive_ptr<hbe::AsyncOperation> job, bool reportErrors)
{
    // Status and signal come first and for each job, including a null one, so listeners hear of
    // the end even when no alert follows.
    UpdateStatusFromAsyncOperation(job);
    SendBusyStateChangedSignal();
    // Jobs of others report their failures to their own documents.
    if (!reportErrors || !job)
        return;
    const hbe::AsyncOperationError error = job->GetOperationError();
    if (error.GetErrorCode() == 0)
        return;
    // A file that failed midway keeps the audio read before the failure (named partial): that
    // is a warning about the file, not a failed open.
    hbe::AudioSelection kept;
    // For any other kind of job the selection stays empty, and the alert below is an error.
    if (const auto* conform = dynamic_cast<const hbe::ConformOperation*>(job.get()))
        conform->GetAudioData(kept);
    CreateAlert(error.GetErrorText(), kept.empty() ? kAlertType_Error : kAlertType_Warning, false);
}

// Preview jobs have a signal of their own, true at the start and false at the end, and their end
// raises no alert here.
void WaveDocument::OnPreviewJobProcessingStarted() { SendPreviewBusyStateChangedSignal(true); }

void WaveDocument::OnPreviewJobProcessingFinished(boost::intrusive_ptr<hbe::AsyncOperation> job)
{
    UpdateStatusFromAsyncOperation(std::move(job));
    SendPreviewBusyStateChangedSignal(false);
}

void WaveDocument::OnPeakGenerationStarted(boost::intrusive_ptr<hbe::AudioSequence>) { SendBusyStateChangedSignal(); }

void WaveDocument::OnPeakGenerationFinished(boost::intrusive_ptr<hbe::AudioSequence>)
{
    // The next open of the file reads its waveform instead of scanning it again.
    if (ReadBoolSetting(kSection_RootPrefsMedia, kPref_Media_SavePeakFiles, true))
        if (const SequencePtr sequence = impl_->waveAsset ? impl_->waveAsset->GetAudioSourceSequence(false) : nullptr)
            sequence->SavePeakFile(zvcore::UTF16String());
    SendBusyStateChangedSignal();
}

void WaveDocument::OnPitchProfileScanStarted(boost::intrusive_ptr<hbe::AudioSequence>) { SendBusyStateChangedSignal(); }
void WaveDocument::OnPitchProfileScanFinished(boost::intrusive_ptr<hbe::AudioSequence>) { SendBusyStateChangedSignal(); }

} // namespace app
