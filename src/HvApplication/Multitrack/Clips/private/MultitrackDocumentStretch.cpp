// Stretching a session's clips, their stretch renders and the track pre-render queue.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioClipEditor.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Transport/Transport.h"
#include "hbe/AsyncQueueManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceBlock.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/TrackMixdownOperation.h"
#include "zvplayer/Player.h"
#include "zvundo/MultiAction.h"
#include "Undo/MultiUndoer.h"

namespace app {

using hbe::StretchParameters;

namespace {

// Null for a null clip and for one that is not audio. The pointer is borrowed, so the caller must
// keep its own reference to the clip.
hbe::AudioSourceSequenceClip* AsAudio(const MultitrackDocument::ClipPtr& clip)
{
    return dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
}

/// What the render reads: the remixed audio while there is one, else what the clip was opened on.
boost::intrusive_ptr<hbe::AudioSourceSequence> RenderSource(const hbe::AudioSourceSequenceClip& clip)
{
    if (boost::intrusive_ptr<hbe::AudioSourceSequence> proxy = clip.GetProxyAudioSourceSequence())
        return proxy;
    return clip.GetTrueAudioSourceSequence();
}

/// Back to the source stretched in real time.
void DropRenderedAudio(hbe::AudioSourceSequenceClip& clip, double scaledRatio)
{
    // An empty range, 0 to 0, goes with having no rendered audio. Callers pass 1.0 as the ratio
    // when the stretch has no effect on the audio, and the clip's own ratio when a new render is
    // to follow.
    clip.SetStretchedAudioSourceSequenceStartTime(0);
    clip.SetStretchedAudioSourceSequenceEndTime(0);
    clip.SetScaledAudioDataStretchRatio(scaledRatio);
    clip.SetActiveAudioSourceSequence(nullptr);
}

} // namespace

// --- stretch edits

void MultitrackDocument::StretchClips(const ClipMoveList& moves, const TrackClipMoves& trackMoves)
{
    bool defaultRealtime = true;
    ApplicationSettings::Get().GetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_DefaultClipStretchMode,
                                              defaultRealtime, ApplicationSettings::ApplicationSettingsFile);
    // Holds the complete new parameters of each audio clip, not the change. Both the stretch
    // action and the keyframe actions below are made from it.
    ClipStretchMap stretches;
    for (const boost::intrusive_ptr<hbe::ClipMove>& move : moves) {
        hbe::AudioSourceSequenceClip* const clip = move ? AsAudio(move->clip) : nullptr;
        // Skipped here only for the stretch: the trim below is still given the full list of moves.
        if (!clip)
            continue;
        const int64_t oldLength = move->oldEndTime - move->oldStartTime;
        const int64_t newLength = move->newEndTime - move->newStartTime;
        // A record without a length has no ratio to scale by.
        if (oldLength <= 0 || newLength <= 0)
            continue;
        // A clip dragged from 48000 to 72000 samples has the factor 1.5, so a ratio of 2.0 becomes
        // 3.0.
        const double factor = double(newLength) / double(oldLength);
        StretchParameters stretch = clip->GetStretchParameters();
        stretch.stretchRatio *= factor;
        // With stretching off the stored ratio is not in effect, so the factor alone becomes the
        // ratio and the preference picks the mode.
        if (stretch.stretchMode == StretchParameters::MODE_OFF) {
            stretch.stretchMode = defaultRealtime ? StretchParameters::MODE_REALTIME : StretchParameters::MODE_RENDERED;
            stretch.stretchRatio = factor;
        }
        // Varispeed ties pitch to speed, so the pitch is worked out once the ratio is final, after
        // the mode has been settled above.
        if (stretch.stretchType == StretchParameters::TYPE_VARISPEED)
            stretch.pitchAdjustment = StretchParameters::GetVarispeedPitchAdjustmentFromStretchRatio(stretch.stretchRatio);
        // Should a clip come up in two moves, the later one wins. The factors do not multiply, as
        // each starts from the clip's present parameters.
        stretches[AudioClipPtr(clip)] = stretch;
    }

    const boost::intrusive_ptr<StretchClipsAction> stretch = CreateStretchClipsAction(
        this, stretches, GetLocString("$$$/app/MultitrackDocument/StrechClips=Stretch Clips"), false);
    // Without a stretch action nothing is posted, the trim and the fades included, so the parts of
    // the edit are undone and redone together.
    if (stretch) {
        boost::intrusive_ptr<zvundo::MultiAction> compound = new zvundo::MultiAction(stretch->GetActionString());
        compound->SetActionType(stretch->GetActionType());
        if (const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence())
            if (const ActionPtr trim = MultitrackSequenceEditor::Create(sequence)->CreateTrimClipsAction(moves, true, true))
                compound->AddAction(trim);
        AddFadeInActionsForMovedPartners(trackMoves, compound);
        for (const auto& [clip, next] : stretches) {
            // The keyframes are scaled from the ratio the clip still has to the one it is about to
            // get, so the old ratio must be read before the stretch is applied.
            if (const boost::intrusive_ptr<AudioClipEditor> editor = AudioClipEditor::Create(clip))
                if (const ActionPtr keyframes = editor->CreateStretchClipKeyframesAction(clip->GetStretchRatio(), next.stretchRatio))
                    compound->AddAction(keyframes);
            // The map's ratio already contains the whole stretch, so the interactive one goes back
            // to neutral and is not counted on top of it.
            clip->SetInteractiveStretchRatio(1.0);
        }
        compound->AddAction(stretch);
        if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
            undoer->PostAction(compound);
    }
    Transport& transport = Transport::Get();
    // The transport is shared, so its range is updated only when it is driving this session's own
    // player.
    if (GetPlayer() && GetPlayer() == transport.GetPlayer())
        transport.UpdatePlayRange(true, false);
}

void MultitrackDocument::ChangeClipStretchProperties(const StretchParameters& parameters, const zvcore::UTF16String& name)
{
    ClipStretchMap stretches;
    // Every selected audio clip gets the same parameters, replacing its own. Other clips in the
    // selection are passed over, and with no audio clip among them no undo entry is made.
    for (const ClipPtr& clip : mClipSelectionManager->GetSelection())
        if (hbe::AudioSourceSequenceClip* const audio = AsAudio(clip))
            stretches[AudioClipPtr(audio)] = parameters;
    if (!stretches.empty())
        ChangeClipStretchProperties(stretches, name);
}

void MultitrackDocument::ChangeClipStretchProperties(const ClipStretchMap& parameters, const zvcore::UTF16String& name)
{
    if (parameters.empty())
        return;
    const ActionPtr action = CreateChangeClipStretchPropertiesAction(this, parameters, name);
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (action && undoer)
        undoer->PostAction(action);
}

void MultitrackDocument::NotifyClipStretchChanged(const ClipPtr& clip)
{
    hbe::AudioSourceSequenceClip* const audio = AsAudio(clip);
    if (!audio)
        return;
    // The end of the history's change hands the clip back here, once per change.
    if (mInUndoChange) {
        mStretchChangedClips.insert(clip);
        return;
    }
    // A counted reference, so the clip outlives whatever the cancelling below lets go of.
    const AudioClipPtr held(audio);
    // Comes first, since a render in progress or waiting was started for the parameters before the
    // change.
    CancelRunningStretchOperations(held);
    const StretchParameters& stretch = audio->GetStretchParameters();
    switch (stretch.stretchMode) {
    case StretchParameters::MODE_OFF:
    case StretchParameters::MODE_REALTIME:
        audio->SetScaledAudioDataStretchRatio(1.0);
        break;
    case StretchParameters::MODE_RENDERED:
        // Rendered mode with parameters that leave the audio as it is needs no render, so the clip
        // goes straight back to its source. Otherwise a render starts only if the present one is
        // stale.
        if (!stretch.IsAudioAffected())
            DropRenderedAudio(*audio, 1.0);
        else if (IsClipStretchRenderStale(held, mClipOperations))
            CreateAndInvokeStretchRenderOperationForClip(held);
        break;
    default:
        break;
    }
}

// --- stretch renders

MultitrackDocument::AsyncOperationPtr MultitrackDocument::CreateStretchRenderOperationForClip(const AudioClipPtr& clip,
                                                                                             int handleSeconds)
{
    if (!clip)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioSourceSequence> source = RenderSource(*clip);
    if (!source)
        return nullptr;
    const double ratio = clip->GetStretchRatio();
    // The handle is extra audio on both sides of the used part. At 48000 Hz, 3 seconds are 144000
    // samples; a negative count is taken as none.
    const int64_t handle = int64_t(GetAudioSampleRate()) * std::max(0, handleSeconds);
    // Clip times are stretched: the used part and the source's end are taken there, then brought
    // to the source's own time line.
    const int64_t sourceEnd = hbe::UpdateValueFromStretchRatioChange(source->GetDuration(), 1.0, ratio);
    // With ratio 2.0, a source of 480000 samples ends at 960000 in clip time. For an in point of
    // 200000, a duration of 300000 and a handle of 144000, the range is 56000 to 644000, which
    // comes back as start 28000 and length 294000 in the source.
    const int64_t from = std::max<int64_t>(0, clip->GetContentInPoint() - handle);
    const int64_t to = std::min(sourceEnd, clip->GetContentInPoint() + clip->GetDuration() + handle);
    int64_t start = hbe::UpdateValueFromStretchRatioChange(from, ratio, 1.0);
    int64_t length = hbe::UpdateValueFromStretchRatioChange(to - from, ratio, 1.0);
    // Here the range worked out above is set aside and the source is rendered from end to end.
    if (clip->DoesStretchCoverWholeSource()) {
        start = 0;
        length = source->GetDuration();
    }
    // Keeps the request within the source, even if converting the start and the length separately
    // has rounded them past its end.
    length = std::min(length, source->GetDuration() - start);
    return CreateStretchRenderOperation(source, clip->GetStretchParameters(), start, length);
}

void MultitrackDocument::CreateAndInvokeStretchRenderOperationForClip(const AudioClipPtr& clip)
{
    // Made before anything is dropped, so a clip for which no render can be set up keeps the audio
    // it has.
    const AsyncOperationPtr operation = CreateStretchRenderOperationForClip(clip, 3);
    if (!operation)
        return;
    DropRenderedAudio(*clip, clip->GetStretchRatio());
    mPendingStretchRenders.erase(clip);
    // One render per clip runs at a time. The running one is cancelled and the new one waits in
    // the pending map until OnClipStretchRenderOperationComplete is called for the old one and
    // starts it. A still older waiting render has just been erased, so only the newest request
    // survives.
    if (const auto running = mClipOperations.find(clip); running != mClipOperations.end() && running->second) {
        hbe::AsyncQueueManager::Cancel(running->second);
        mPendingStretchRenders[clip] = operation;
        return;
    }
    InvokeStretchRenderOperationForClip(clip, operation);
}

void MultitrackDocument::CancelRunningStretchOperations(const AudioClipPtr& clip)
{
    if (!clip)
        return;
    // Must go too, or the completion of the cancelled render would start the waiting one.
    mPendingStretchRenders.erase(clip);
    const auto running = mClipOperations.find(clip);
    if (running == mClipOperations.end() || !running->second)
        return;
    // The entry stays for the completion to remove.
    const AsyncOperationPtr operation = running->second;
    // Cancelled through a reference of its own, so the operation stays valid for the comparison
    // below even if the map entry goes away meanwhile.
    hbe::AsyncQueueManager::Cancel(operation);
    if (clip->GetActiveProcessingJob() == operation)
        clip->SetActiveProcessingJob(nullptr);
}

bool MultitrackDocument::CanApplyTimeStretchOperationToClip(const AudioClipPtr& clip) const
{
    if (!clip)
        return false;
    // A busy clip still accepts a stretch when it has an operation on record in this document,
    // since that one can be cancelled and replaced. Busy for another reason, it must wait.
    return !clip->IsBusy() || mClipOperations.count(clip) != 0;
}

void MultitrackDocument::CancelQueuedOperationsWithHash(const AudioClipPtr& clip, const zvcore::utility::Guid& hash, bool)
{
    if (!clip)
        return;
    clip->CancelQueuedJobs(hash);
    // Cancelling the queued jobs is followed by a look at the active one, which is stopped only if
    // its hash matches, so unrelated work on the clip goes on.
    if (const AsyncOperationPtr job = clip->GetActiveProcessingJob(); job && job->GetHash() == hash)
        job->Cancel();
}

void MultitrackDocument::ClearPreRenderedTrack(const boost::intrusive_ptr<hbe::AudioClipTrack>& track)
{
    if (!track)
        return;
    const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    // A recording in progress or about to start must not be disturbed, so the track keeps its file
    // for now.
    if (player && (player->IsRecording() || player->IsRecordPending()))
        return;
    // Done before the check for a file, because a track whose first mixdown is still running has
    // no file yet but must not receive an outdated one.
    for (const boost::intrusive_ptr<hbe::TrackMixdownOperation>& operation : mTrackPreRenderOperations)
        if (operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Running &&
            operation->GetAudioClipTrack() == track)
            hbe::AsyncQueueManager::Cancel(operation);
    if (!track->GetPreRenderedFile())
        return;
    // Playback is stopped before the file is taken away and restarted after it, so the file does
    // not change under a running player. The restart happens only if this call did the stopping.
    const bool restart = player && player->IsPlaying() && player->StopForRestart(true);
    if (const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence())
        sequence->SetPreRenderedFile(track, nullptr);
    if (restart)
        player->Restart();
}

void MultitrackDocument::InvokeStretchRenderOperationForClip(const AudioClipPtr& clip, AsyncOperationPtr operation)
{
    if (!clip || !operation)
        return;
    // A copy, not a reference: the completion compares it with the clip's parameters at that time
    // to see whether they changed during the render.
    const StretchParameters captured = clip->GetStretchParameters();
    // Static, so the document's weak guard is what keeps a closed session out of it.
    const AsyncCompletion done = [this, clip, captured](AsyncOperationPtr ended) {
        OnClipStretchRenderOperationComplete(this, clip, std::move(ended), captured);
    };
    InvokeAsyncOperationForClip(clip, operation, GuardedByDocument(done), true);
}

// Ends every render, whether it completed, failed or was cancelled. It installs the audio if there
// is any, clears the record of the operation, falls back to real time if the render gave nothing,
// settles the busy state and last starts a waiting render. The order matters, as the later steps
// depend on whether audio was installed and whether a render waits.
void MultitrackDocument::OnClipStretchRenderOperationComplete(boost::intrusive_ptr<MultitrackDocument> document,
                                                              AudioClipPtr clip, AsyncOperationPtr operation,
                                                              StretchParameters parameters)
{
    if (!document || !clip || !operation)
        return;
    // Another job may have taken the place since, and that one must stay.
    if (clip->GetActiveProcessingJob() == operation)
        clip->SetActiveProcessingJob(nullptr);

    bool rendered = false;
    const auto* render = dynamic_cast<const hbe::AudioOfflineProcessRenderOperation*>(operation.get());
    if (render && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed && render->GetFinalLength() > 0) {
        const double ratio = clip->GetStretchRatio();
        // The render's start is in source samples and its length is already stretched, so only the
        // start is converted. Start 28000 at ratio 2.0 becomes 56000, and with 588000 rendered
        // samples the part ends at 644000.
        const int64_t newStart = hbe::UpdateValueFromStretchRatioChange(render->GetStart(), 1.0, ratio);
        const int64_t renderedEnd = newStart + render->GetFinalLength();
        const boost::intrusive_ptr<hbe::AudioSourceSequence> trueSequence = clip->GetTrueAudioSourceSequence();
        const int64_t fullEnd =
            trueSequence ? hbe::UpdateValueFromStretchRatioChange(trueSequence->GetDuration(), 1.0, ratio) : 0;
        // The installed sequence spans the whole stretched source, so that clip times index it
        // directly. The larger value is used because a render can come out longer than the
        // converted source length.
        const int64_t end = std::max(renderedEnd, fullEnd);
        hbe::AudioSelection audio;
        render->GetAudioData(audio);
        const boost::intrusive_ptr<hbe::AudioSourceSequence> source = RenderSource(*clip);
        const boost::intrusive_ptr<hbe::AudioSourceSequence> installed = hbe::AudioSourceSequence::CreateEmpty(
            source ? source->GetName() : zvcore::UTF16String(), source ? source->GetAudioFormat() : clip->GetSourceAudioFormat());
        if (installed && !audio.empty()) {
            // Silence before and after is a reference to nothing, never samples.
            hbe::AudioSelection whole;
            for (const auto& [channel, piece] : audio) {
                hbe::AudioBlockReferences blocks;
                if (newStart > 0)
                    blocks.push_back({nullptr, 0, newStart});
                blocks.insert(blocks.end(), piece.GetBlocks().begin(), piece.GetBlocks().end());
                // Worked out per channel, so each one reaches the same end even if the pieces
                // differ in length. With an end of 960000 and audio up to 644000, 316000 samples
                // of silence follow.
                if (end > newStart + piece.GetLength())
                    blocks.push_back({nullptr, 0, end - (newStart + piece.GetLength())});
                whole[channel] = hbe::AudioSourceChannelSelectionInfo(0, piece.GetSampleRate(), std::move(blocks),
                                                                      piece.GetChannelDescription());
            }
            // The clip is changed only once the audio is in place, so a failure here leaves it as
            // it was and counts as not rendered.
            if (installed->AddAudio(whole, false)) {
                // These bound the part that was really rendered, 56000 to 644000 in the example,
                // without the silence around it.
                clip->SetStretchedAudioSourceSequenceStartTime(newStart);
                clip->SetStretchedAudioSourceSequenceEndTime(renderedEnd);
                clip->SetScaledAudioDataStretchRatio(1.0);
                clip->SetActiveAudioSourceSequence(installed);
                rendered = true;
            }
        }
    }

    const auto pendingEntry = document->mPendingStretchRenders.find(clip);
    // The operation is copied out of the map, as the fallback below may change the map and leave
    // the iterator invalid.
    const AsyncOperationPtr pending = pendingEntry != document->mPendingStretchRenders.end() ? pendingEntry->second : nullptr;
    // With a render waiting, the ratio that was set when the old audio was dropped stays in force
    // until that render is done.
    if (!pending)
        clip->SetScaledAudioDataStretchRatio(1.0);
    // This is the entry that cancelling leaves behind. It goes before the waiting render starts,
    // so that the new operation is not taken for the ended one.
    document->mClipOperations.erase(clip);

    // Falls back only if the failed render is still the one wanted. A waiting render will supply
    // the audio itself, and changed parameters mean the user has moved on, as when a change of
    // mode cancelled this render.
    if (!rendered && !pending && clip->GetStretchParameters() == parameters && parameters.IsAudioAffected()) {
        // The fallback changes the mode only, so it is run, not posted: redoing the user's own
        // step asks for the render again.
        StretchParameters realtime = clip->GetStretchParameters();
        realtime.stretchMode = StretchParameters::MODE_REALTIME;
        if (const ActionPtr fallback = CreateChangeClipStretchPropertiesAction(
                document, {{clip, realtime}},
                GetLocString("$$$/app/MultitrackDocument/StrechModeRealtime=Set Stretch Mode to Realtime")))
            fallback->Redo();
    }

    // A waiting render starts at once, so the clip stays busy through it; otherwise only its
    // source's own work keeps it busy (not this render, an external job of the source).
    const DocumentPtr source = document->GetDocumentForClip(clip);
    const bool staysBusy = pending || (source && source->IsBusy() && source->GetBusyType() != kBusyType_External);
    // The signal goes out only on a real change from busy to free, so listeners are not told
    // twice.
    if (!staysBusy && clip->IsBusy()) {
        clip->SetBusy(false);
        (*document->mClipBusyStateChangedSignal)(clip);
    }
    if (pending) {
        // Taken off the waiting list before it starts, so that its own completion does not find it
        // there and run it again.
        document->mPendingStretchRenders.erase(clip);
        document->InvokeStretchRenderOperationForClip(clip, pending);
    }
}

void MultitrackDocument::UpdateStretchClipRenders()
{
    // Renders replace the audio a clip plays from, so none are started while the player is
    // running.
    if (const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer(); player && (player->IsRecording() || player->IsPlaying()))
        return;
    // Copied first: a render started here may change the map.
    std::vector<ClipPtr> clips;
    for (const auto& [clip, document] : mClipDocuments)
        clips.push_back(clip);
    for (const ClipPtr& clip : clips) {
        hbe::AudioSourceSequenceClip* const audio = AsAudio(clip);
        // An offline clip is left out, and a busy one already has work under way.
        if (!audio || audio->IsOffline() || audio->IsBusy())
            continue;
        const StretchParameters& stretch = audio->GetStretchParameters();
        if (audio->IsActiveAudioSourceSequenceDirty() && stretch.stretchMode == StretchParameters::MODE_RENDERED &&
            stretch.IsAudioAffected())
            CreateAndInvokeStretchRenderOperationForClip(AudioClipPtr(audio));
    }
}

// Opening a session needs no rule of its own: clips in rendered mode whose active audio is marked
// dirty are rendered, and the rest are left alone.
void MultitrackDocument::InvokeClipStretchOperationsForNewlyOpenedSession() { UpdateStretchClipRenders(); }

} // namespace app
