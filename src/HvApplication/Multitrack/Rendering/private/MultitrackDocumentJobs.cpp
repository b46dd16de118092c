// Jobs of a session and of its clips. Session jobs wait in the session asset's processing list and
// run one at a time; each also shows on the assets of the files the session plays. Clip jobs run
// one per clip, the rest waiting in the clip's own queue in request order. Every slot and deferred
// call here goes through the session's guard: a closed session is never reached.

#include "Multitrack/Document/MultitrackDocument.h"

#include <memory>
#include <set>

#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Transport/Transport.h"
#include "Wave/WaveDocument.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/MultitrackSequencePlaybackStream.h"
#include "hbe/MultitrackSequenceRenderer.h"
#include "zvcore/threads/MainThreadQueue.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

using AudioClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;

/// The alert text of an ended job: its error, then its warnings under a heading; empty when it
/// left neither.
zvcore::UTF16String AlertTextOf(const hbe::AsyncOperationError& error)
{
    zvcore::UTF16String text;
    if (error.HasError())
        text = error.GetErrorText();
    if (error.GetWarningCount() > 0) {
        text += u"\n";
        text += GetLocString("$$$/app/MultitrackDocument/Warnings=Warnings:");
        text += u"\n";
        for (size_t index = 0; index < error.GetWarningCount(); ++index) {
            text += error.GetWarningText(index);
            text += u"\n";
        }
    }
    return text;
}

} // namespace

void MultitrackDocument::StartAsyncOperation(AsyncOperationPtr operation, const AsyncCompletion& completion, int group)
{
    if (!operation)
        return;
    if (completion)
        operation->ConnectToProcessingFinishedSignal(GuardedByDocument(completion), group);
    if (!mAsset) {
        // Nothing would ever run it: it ends at once and the completion hears of it.
        operation->Cancel();
        return;
    }
    StartMultitrackAsyncOperation(std::move(operation));
}

void MultitrackDocument::StartMultitrackAsyncOperation(AsyncOperationPtr operation)
{
    SetupDeferredAsyncOperation(operation);
    StartDeferredAsyncOperation();
}

void MultitrackDocument::SetupDeferredAsyncOperation(AsyncOperationPtr operation)
{
    if (!operation || !mAsset)
        return;
    mAsset->StartNewJob(operation);
    std::set<DocumentPtr> documents;
    GetAllReferencedDocuments(documents);
    for (const DocumentPtr& document : documents)
        if (const boost::intrusive_ptr<Asset> asset = document->GetAsset())
            asset->AddNewExternalJob(operation, false);
}

void MultitrackDocument::StartDeferredAsyncOperation()
{
    if (!mAsset || mAsset->IsCurrentProcessingJobFromExternal())
        return;
    const Asset::JobPtr job = mAsset->GetCurrentProcessingJob(false);
    if (job && job->GetOperationStatus() == hbe::kAsyncOperationStatus_NotStarted)
        hbe::AsyncQueueManager::Queue(job, hbe::AsyncQueueManager::kQueue_Normal);
}

void MultitrackDocument::InvokeAsyncOperationForClip(const AudioClipPtr& clip, AsyncOperationPtr operation,
                                                     const AsyncCompletion& slot, bool isStretchRender)
{
    if (!operation || !clip)
        return;
    if (!clip->GetActiveProcessingJob() && !clip->HasQueuedJobs()) {
        InvokeAsyncOperationForClipNoQueue(clip, operation, slot, isStretchRender);
        return;
    }
    // The clip keeps the call, so the call must not keep the clip: it is run only by someone
    // holding the clip (JobOnClipFinished, DropQueuedClipJobs).
    hbe::AudioSourceSequenceClip* const waiting = clip.get();
    auto ran = std::make_shared<bool>(false);
    const AsyncCompletion start = GuardedByDocument([this, waiting, slot, isStretchRender, ran](AsyncOperationPtr job) {
        *ran = true;
        InvokeAsyncOperationForClipNoQueue(AudioClipPtr(waiting), std::move(job), slot, isStretchRender);
    });
    const zvcore::utility::Guid hash = operation->GetHash();
    // Replaced while it waits (CancelQueuedOperationsWithHash): it never starts, ends as cancelled
    // at once, and its slot hears so on the main thread, once. The active job starts the next one.
    const AsyncCompletion told = GuardedByDocument([slot](AsyncOperationPtr ended) {
        if (slot)
            slot(std::move(ended));
    });
    clip->QueueJobExecution(
        [start, operation, ran] {
            start(operation);
            // The session has gone: nobody will start it now.
            if (!*ran)
                operation->Cancel();
        },
        hash,
        [told, operation] {
            operation->ConnectToProcessingFinishedSignal(told, 50);
            operation->Cancel();
        });
}

void MultitrackDocument::InvokeAsyncOperationForClipNoQueue(const AudioClipPtr& clip, AsyncOperationPtr operation,
                                                            const AsyncCompletion& slot, bool isStretchRender)
{
    if (!operation || !clip)
        return;
    clip->SetActiveProcessingJob(operation);
    operation->ConnectToProcessingFinishedSignal(
        GuardedByDocument([this, clip, slot](AsyncOperationPtr ended) { JobOnClipFinished(clip, slot, std::move(ended)); }),
        50);
    const DocumentPtr document = GetDocumentForClip(clip);
    if (auto* wave = dynamic_cast<WaveDocument*>(document.get())) {
        if (const boost::intrusive_ptr<WaveAsset> asset = wave->GetWaveAsset()) {
            asset->AddNewExternalJob(operation, false);
            if (!clip->IsBusy()) {
                clip->SetBusy(true);
                (*mClipBusyStateChangedSignal)(clip);
            }
        }
    }
    if (isStretchRender) {
        mClipOperations[clip] = operation;
        clip->SetActiveAudioSourceSequenceDirty(false);
    }
    if (clip->GetActiveProcessingJob() == operation)
        hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal);
}

void MultitrackDocument::JobOnClipFinished(const AudioClipPtr& clip, const AsyncCompletion& slot, AsyncOperationPtr operation)
{
    if (slot)
        slot(operation);
    hbe::Clip::Job next;
    if (clip->DequeueJobExecution(next) && next)
        next();
}

void MultitrackDocument::DropQueuedClipJobs()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    for (auto track = group->AudioClipTrackBegin(); track != group->AudioClipTrackEnd(); ++track) {
        for (auto clip = (*track)->ClipBegin(); clip != (*track)->ClipEnd(); ++clip) {
            const boost::intrusive_ptr<hbe::Clip> held = *clip;
            hbe::Clip::Job job;
            while (held->DequeueJobExecution(job))
                if (job)
                    job();
        }
    }
}

void MultitrackDocument::OnJobProcessingStarted(boost::intrusive_ptr<hbe::AsyncOperation>, bool)
{
    SendBusyStateChangedSignal();
}

void MultitrackDocument::OnJobProcessingFinished(boost::intrusive_ptr<hbe::AsyncOperation> operation, bool own)
{
    UpdateStatusFromAsyncOperation(operation);
    SendBusyStateChangedSignal();
    if (!own || !operation)
        return;
    // The next session job starts by itself, once every slot of this end has run.
    const AsyncCompletion next = GuardedByDocument([this](AsyncOperationPtr) { StartDeferredAsyncOperation(); });
    zvcore::threads::MainThreadQueue::Get().Post([next] { next(nullptr); });

    const hbe::AsyncOperationError error = operation->GetOperationError();
    if (!error.HasError() && error.GetWarningCount() == 0)
        return;
    CreateAlert(AlertTextOf(error), error.HasError() ? kAlertType_Error : kAlertType_Warning, false);
}

void MultitrackDocument::StopPlayerForOfflineRender()
{
    const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    if (!player)
        return;
    mRendererNeedsReset = false;
    if (player->IsPlaying() || player->IsRecording())
        player->StopSynchronous(true, true);
    if (player->IsInputMonitoring()) {
        player->SetInputMonitoring(false);
        mRendererNeedsReset = true;
    }
}

void MultitrackDocument::ResetMultitrackRenderer()
{
    if (DocumentManager::Get().GetActiveDocument().get() != this)
        return;
    boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    if (player) {
        if (const auto stream =
                boost::dynamic_pointer_cast<hbe::MultitrackSequencePlaybackStream>(player->GetMasterPlaybackStream()))
            stream->GetMultitrackSequenceRenderer()->Reset(false);
    } else if (mAsset) {
        player = mAsset->CreatePlayer();
        Transport::Get().SetPlayer(player, nullptr);
    }
    if (mRendererNeedsReset && player) {
        player->SetInputMonitoring(true);
        mRendererNeedsReset = false;
    }
}

bool MultitrackDocument::ReferencesConformingDocument(boost::intrusive_ptr<Document> document)
{
    const WaveDocumentPtr wave(dynamic_cast<WaveDocument*>(document.get()));
    return wave && (mPendingConformClips.count(wave) || mPendingDecompressClips.count(wave));
}

bool MultitrackDocument::IsAnyClipWaitingForAudio() const
{
    return !mPendingConformClips.empty() || !mPendingDecompressClips.empty() || IsAnyReferencedAssetBusy();
}

void MultitrackDocument::OnConformFinished(WaveDocumentPtr document, bool success)
{
    if (!document)
        return;
    // Held: the handlers below may drop the last other reference.
    const WaveDocumentPtr held = document;
    if (success) {
        if (mPendingConformClips.count(held)) {
            mConformedDocuments.insert(held);
            AssignClipsToWaveDocument(held);
        }
    } else {
        if (mPendingConformClips.count(held)) {
            const boost::intrusive_ptr<WaveAsset> asset = held->GetWaveAsset();
            zvcore::UTF16String why = held->GetConversionFailure();
            // The reason is one clause of the message.
            while (!why.empty() && (why.back() == u'.' || why.back() == u' '))
                why.pop_back();
            mConformFailures.push_back(
                u"the copy of \"" + (asset ? asset->GetDisplayName(false) : zvcore::UTF16String(u"a clip's audio")) +
                u"\" in the session's format could not be converted: " +
                (why.empty() ? zvcore::UTF16String(u"the conversion did not complete") : why) + u"; its clips stay offline");
        }
        OnClipBusyStateChanged(held, false);
        held->Close();
        RemoveReferencedDocument(held);
    }
    mConformConnections.erase(held);
    mPendingConformClips.erase(held);
}

} // namespace app
