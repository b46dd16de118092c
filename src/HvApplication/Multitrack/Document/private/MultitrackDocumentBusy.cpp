// Busy state and closing: a session is busy while an alert is raised or its asset runs a job; the
// jobs of single clips and tracks keep it from nothing but matter when it closes.

#include "Multitrack/Document/MultitrackDocument.h"

#include <cmath>
#include <vector>

#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/TrackMixdownOperation.h"
#include "zvplayer/AudioDeviceRenderer.h"

namespace app {

namespace {

/// The job's progress as a whole percentage; a value out of range or not a number never wraps.
unsigned int ClampedPercent(float progress)
{
    if (!(progress > 0.0f))
        return 0;
    if (progress >= 100.0f)
        return 100;
    return static_cast<unsigned int>(progress);
}

} // namespace

Document::BusyType MultitrackDocument::GetBusyType() const
{
    if (GetAlertType() != kAlertType_None)
        return kBusyType_Alert;
    if (mAsset && mAsset->GetCurrentProcessingJob(false))
        return mAsset->IsCurrentProcessingJobFromExternal() ? kBusyType_External : kBusyType_Processing;
    return kBusyType_None;
}

bool MultitrackDocument::IsBusy() const { return GetBusyType() != kBusyType_None; }

bool MultitrackDocument::IsBusyCancellable() const
{
    return GetAlertType() != kAlertType_None || (mAsset && mAsset->GetCurrentProcessingJob(false));
}

void MultitrackDocument::CancelBusy()
{
    if (GetAlertType() != kAlertType_None) {
        ClearAlert(false);
        return;
    }
    if (const Asset::JobPtr job = mAsset ? mAsset->GetCurrentProcessingJob(false) : nullptr)
        hbe::AsyncQueueManager::Cancel(job);
}

unsigned int MultitrackDocument::GetBusyProgress() const
{
    const Asset::JobPtr job = mAsset ? mAsset->GetCurrentProcessingJob(false) : nullptr;
    return job ? ClampedPercent(job->GetProgress()) : 0;
}

double MultitrackDocument::GetBusyTimeLeft() const
{
    if (GetAlertType() != kAlertType_None)
        return 0.0;
    const Asset::JobPtr job = mAsset ? mAsset->GetCurrentProcessingJob(false) : nullptr;
    return job ? job->GetTimeLeftInOperationInSeconds() : 0.0;
}

zvcore::UTF16String MultitrackDocument::GetBusyDescription() const
{
    if (GetAlertType() != kAlertType_None)
        return GetAlertMessage();
    const Asset::JobPtr job = mAsset ? mAsset->GetCurrentProcessingJob(false) : nullptr;
    return job ? job->GetProgressDescription() : zvcore::UTF16String();
}

int64_t MultitrackDocument::GetPreRenderQueuedBytes() const
{
    int64_t bytes = 0;
    for (const boost::intrusive_ptr<hbe::TrackMixdownOperation>& operation : mTrackPreRenderOperations)
        if (operation)
            bytes += operation->GetExpectedResultSize();
    return bytes;
}

bool MultitrackDocument::IsPlayable() const
{
    if (!mAsset || mAsset->GetCurrentProcessingJob(false))
        return false;
    return zvplayer::AudioDeviceRenderer::Instance().CanBeRendered(float(GetAudioSampleRate()));
}

bool MultitrackDocument::CanClose() const
{
    return !(mAsset && mAsset->GetCurrentProcessingJob(false)) && mPendingConformClips.empty();
}

int MultitrackDocument::GetPriorityForClose() { return 0; }

void MultitrackDocument::SetDocumentReadyForClose()
{
    // First: a job cancelled below may end at once, and must not reach a closing session.
    SilenceCompletions();
    // Conversions and decompressions of sources end without the session.
    mConformConnections.clear();
    mDecompressConnections.clear();
    // Nothing is waited for: a pre-render's partial file is of no use once the session goes.
    for (const boost::intrusive_ptr<hbe::TrackMixdownOperation>& operation : mTrackPreRenderOperations) {
        if (!operation)
            continue;
        hbe::AsyncQueueManager::EmergencyAbort(operation);
        operation->DeleteFileW();
    }
    DropQueuedClipJobs();
    // The session's own job (a bounce, a mixdown) is of no use once it goes.
    if (const Asset::JobPtr job = mAsset ? mAsset->GetCurrentProcessingJob(false) : nullptr)
        hbe::AsyncQueueManager::Cancel(job);
    // Copied: each cancellation may call back into the document and change the map.
    std::vector<boost::intrusive_ptr<hbe::AsyncOperation>> running;
    running.reserve(mClipOperations.size());
    for (const auto& [clip, operation] : mClipOperations)
        if (operation)
            running.push_back(operation);
    for (const boost::intrusive_ptr<hbe::AsyncOperation>& operation : running)
        hbe::AsyncQueueManager::Cancel(operation);
    if (const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence())
        sequence->ClosePreRenderedFiles();
    DisableCrashRecovery();
    Document::SetDocumentReadyForClose();
}

} // namespace app
