// Driving a clip through remix: the settings applied, the analysis run when the clip has none, the
// render, its audio installed on the clip and kept current when the clip's source changes, and
// the revert when remix is switched off. Clip work goes through the session's per-clip job queue
// (the newest request of a kind wins) or, for a re-render from kept results, starts at once.
//
// Every slot reaches the session through its weak token (GuardedByDocument): a session closed
// while a job runs is not touched.

#include <boost/bind/bind.hpp>

#include "Document/DocumentManager.h"
#include "Localization/LocString.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Remix/MusicRetargetActions.h"
#include "Multitrack/Remix/MusicRetargetUtils.h"
#include "Multitrack/Remix/private/MusicRetargetSupport.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PropertyList.h"
#include "hbe/StretchParameters.h"
#include "hvc/components/MusicRetarget.h"

namespace app::MusicRetargetUtils {

namespace {

using Settings = hbe::ClipMusicRetargetParameters;
using DocumentPtr = boost::intrusive_ptr<MultitrackDocument>;
using OperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;

// Declared ahead because AnalysisSlot, defined before it, calls it. The chain is
// StartRemixAnalysis, then this slot, then StartRemixForSettings, which starts the render.
void OnRemixAnalysisFinished(const DocumentPtr& document, const ClipPtr& clip, const OperationPtr& operation,
                             bool continueToRender, const Settings& settings, const RemixCallback& callback);
// Declared ahead for the slot that StartRemixRender builds.
void OnRemixRenderFinished(const DocumentPtr& document, const ClipPtr& clip, const OperationPtr& operation,
                           const boost::intrusive_ptr<hbe::ClipMove>& placement, const RemixCallback& callback);

/// The remix filter of a finished offline render; null for anything else.
hvc::components::MusicRetarget* RemixFilterOf(const OperationPtr& operation)
{
    // A dynamic_cast of a null pointer gives null, so a null operation is accepted here and simply
    // has no filter. The pointer returned carries no reference: a caller holds the operation for
    // as long as it uses the filter.
    const auto* render = dynamic_cast<const hbe::AudioOfflineProcessRenderOperation*>(operation.get());
    return render ? dynamic_cast<hvc::components::MusicRetarget*>(render->GetAudioFilter().get()) : nullptr;
}

// A completed operation that carries no remix filter does not count. Callers rely on this and use
// RemixFilterOf(operation) without a null test once Succeeded has returned true.
bool Succeeded(const OperationPtr& operation)
{
    return operation && operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed &&
           RemixFilterOf(operation);
}

/// A slot holding the session by its weak token only.
MultitrackDocument::AsyncCompletion Guarded(const DocumentPtr& document,
                                            std::function<void(const DocumentPtr&, const OperationPtr&)> slot)
{
    // A plain pointer is captured because a counted one inside the slot would keep the session
    // open until the job ends. It is turned back into a counted one when the slot runs, which
    // GuardedByDocument allows while the session lives. The document passed in must not be null.
    MultitrackDocument* raw = document.get();
    return document->GuardedByDocument(
        [raw, slot = std::move(slot)](OperationPtr operation) { slot(DocumentPtr(raw), operation); });
}

// Null when the session has no sequence or the clip lies on no track. Each call makes a new
// ClipMove, so a caller may edit the times of one without touching another. The document must not
// be null.
boost::intrusive_ptr<hbe::ClipMove> PlacementOf(const DocumentPtr& document, const ClipPtr& clip)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document->GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::Track> track = sequence ? sequence->TrackForClip(clip) : nullptr;
    return track ? new hbe::ClipMove(clip, track) : nullptr;
}

// Renders the remix in one of two ways. With atOnce false the clip is trimmed to its target first
// and the job goes through the clip's queue; with atOnce true the operation is started directly
// and the clip is not trimmed. The startFlag is read in the second way only. Both ways end in
// OnRemixRenderFinished.
void StartRemixRender(const DocumentPtr& document, const ClipPtr& clip, const Settings& settings,
                      const ResultsPtr& results, const RemixCallback& callback, bool atOnce, bool startFlag)
{
    if (!document || !clip)
        return;
    const OperationPtr operation = CreateRemixOperation(clip, settings, false, results);
    // Covers a null operation too, so this one test stands for both.
    hvc::components::MusicRetarget* filter = RemixFilterOf(operation);
    if (!filter)
        return;
    // Without kept results the filter works from the analysis stored on the clip, so that must be
    // there before this is called; StartRemixForSettings sees to it. With results the stored
    // analysis is not passed on.
    if (!results)
        filter->SetRetargetData(Settings::GetClipMusicRetargetData(*clip->GetPropertyList()));

    // The render needs an editor and a placement, so a session without a sequence or a clip
    // without a track ends here, before anything on the clip has changed.
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = document->GetMultitrackSequence();
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor =
        sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
    const boost::intrusive_ptr<hbe::ClipMove> first = PlacementOf(document, clip);
    if (!editor || !first)
        return;
    // The target is kept in unstretched time (see PrepareRemixSettings), so a stretched clip takes
    // it times its ratio on the timeline: 480000 samples at a ratio of 1.5 become 720000. With
    // stretchExact, or with the stretch off, the target is used as it stands.
    int64_t target = TargetSamples(float(clip->GetSourceAudioFormat().GetSampleRate()), settings.targetDuration);
    if (target > 0 && !settings.stretchExact && clip->GetStretchParameters().stretchMode != hbe::StretchParameters::MODE_OFF)
        target = int64_t(double(target) * clip->GetStretchRatio());
    // Without a usable target the clip keeps its present length, so the trim below does not
    // collapse it to nothing.
    if (target <= 0)
        target = clip->GetDuration();
    // The start stays and the end alone moves: a clip at 48000 with a target of 480000 ends at
    // 528000.
    first->newStartTime = clip->GetStartTime();
    first->newEndTime = first->newStartTime + target;
    // Comes after the new times are set and before the trim action is made from the same move.
    editor->UpdateTrimmedFades(first, false);
    if (!atOnce) {
        // The clip shows its target length while the render runs (outside the history).
        if (const auto trim = editor->CreateTrimClipsAction({first}, true, true))
            trim->Redo();
    }
    // Taken afresh after the trim instead of reusing first, whose times were edited above. The
    // slot hands it back to RestoreClipPlacement when the render ends.
    const boost::intrusive_ptr<hbe::ClipMove> placement = PlacementOf(document, clip);
    // The clip, the placement and the callback are held by the slot until the render ends. The
    // session is not: it comes in as d.
    const auto finished = Guarded(document, [clip, placement, callback](const DocumentPtr& d, const OperationPtr& op) {
        OnRemixRenderFinished(d, clip, op, placement, callback);
    });
    if (!atOnce) {
        // A stretch job still running for the clip is cancelled before the remix is queued.
        if (clip->GetActiveProcessingJob())
            document->CancelRunningStretchOperations(clip);
        // Must come before the new operation is queued, which has this same hash and would
        // otherwise be cancelled with the older ones. An operation with the null Guid has no hash
        // to match, so nothing is replaced for it.
        if (operation->GetHash() != zvcore::utility::Guid())
            document->CancelQueuedOperationsWithHash(clip, operation->GetHash(), true);
        document->InvokeAsyncOperationForClip(clip, operation, finished, false);
    } else {
        // Connected before the start, so that a render that ends quickly is still heard.
        operation->ConnectToProcessingFinishedSignal(finished, 50);
        operation->ProcessStart(startFlag);
    }
}

// Queues an analysis made from the settings stored on the clip, not from those of a request; a
// request's own settings travel in the slot. Unlike a queued render, it neither trims the clip nor
// cancels a running stretch.
void StartRemixAnalysis(const DocumentPtr& document, const ClipPtr& clip, const MultitrackDocument::AsyncCompletion& slot)
{
    if (!document || !clip)
        return;
    const OperationPtr operation =
        CreateRemixOperation(clip, Settings::GetClipMusicRetargetParameters(*clip->GetPropertyList()), true, nullptr);
    if (!operation)
        return;
    // As for a render: older requests of the same hash go before this one is queued.
    if (operation->GetHash() != zvcore::utility::Guid())
        document->CancelQueuedOperationsWithHash(clip, operation->GetHash(), true);
    document->InvokeAsyncOperationForClip(clip, operation, slot, false);
}

// The lambda copies the settings and the callback, which the caller passed by reference and which
// may be gone when the analysis ends. It must use d and not document: naming document inside would
// capture a counted reference and keep the session open.
MultitrackDocument::AsyncCompletion AnalysisSlot(const DocumentPtr& document, const ClipPtr& clip, bool continueToRender,
                                                 const Settings& settings, const RemixCallback& callback)
{
    return Guarded(document, [=](const DocumentPtr& d, const OperationPtr& op) {
        OnRemixAnalysisFinished(d, clip, op, continueToRender, settings, callback);
    });
}

// Stores what the analysis found, then does one of three things: starts the render that was asked
// for, switches remix off when the data is not valid, or just ends. Data stays null here only when
// the operation did not succeed, and then the stored settings are left alone.
void OnRemixAnalysisFinished(const DocumentPtr& document, const ClipPtr& clip, const OperationPtr& operation,
                             bool continueToRender, const Settings& settings, const RemixCallback& callback)
{
    if (!document || !clip || !operation)
        return;
    // Cleared only while it is still this operation; a newer job may have taken the place and must
    // stay registered.
    if (clip->GetActiveProcessingJob() == operation)
        clip->SetActiveProcessingJob(nullptr);
    boost::intrusive_ptr<hvc::components::MusicRetargetData> data;
    if (Succeeded(operation)) {
        // A completed analysis that gives no data still stores an object on the clip,
        // MusicRetargetData(false), and the same kind of object is used for the validity test
        // below.
        data = RemixFilterOf(operation)->GetRetargetData();
        Settings::SetClipMusicRetargetData(data ? data : new hvc::components::MusicRetargetData(false),
                                           *clip->GetPropertyList());
        if (!data)
            data = new hvc::components::MusicRetargetData(false);
    }
    if (data && !data->IsValid()) {
        // There is nothing to render from, so the stored settings get the switch turned off, and
        // control goes on to the callback below.
        Settings off = settings;
        off.musicRetargetingEnabled = false;
        Settings::SetClipMusicRetargetParameters(off, *clip->GetPropertyList());
    } else if (data && continueToRender) {
        // The data was stored above, so this second pass through StartRemixForSettings can find it
        // and go on to the render. The return matters: the callback now belongs to the render and
        // would otherwise also be told of a failure.
        StartRemixForSettings(document, clip, settings, callback);
        return;
    }
    // The request that asked for a render ends here: it hears that it failed.
    if (continueToRender && callback)
        callback(false, nullptr);
}

void InstallRemixedSequence(const DocumentPtr& document, const ClipPtr& clip, const hbe::AudioSelection& audio,
                            const zvcore::UTF16String& name, const ResultsPtr& results);

// Puts the rendered audio on the clip. After a failed render, or one with null or empty results,
// it leaves the clip's audio as it was.
void ApplyRemixRender(const DocumentPtr& document, const ClipPtr& clip, const OperationPtr& operation,
                      const ResultsPtr& results)
{
    const auto* render = dynamic_cast<const hbe::AudioOfflineProcessRenderOperation*>(operation.get());
    if (!render || !Succeeded(operation) || !results || results->Empty())
        return;
    hbe::AudioSelection audio;
    render->GetAudioData(audio);
    // The rendered audio is moved to offset 0 before it fills a new, empty sequence.
    hbe::SetStartOffsetOfSelection(audio, 0);
    // The remix takes the name of the clip's true source, or an empty name when there is none.
    const boost::intrusive_ptr<hbe::AudioSourceSequence> source = clip->GetTrueAudioSourceSequence();
    InstallRemixedSequence(document, clip, audio, source ? source->GetName() : zvcore::UTF16String(), results);
}

// The analysis describes the old source, so it is dropped. If the clip has remix results, they are
// rendered again at once from the new source; that path passes the results and does not need the
// analysis just dropped. A clip without results is not rendered.
void OnTrueSequenceChanged(const DocumentPtr& document, const ClipPtr& clip)
{
    ResetClip(clip, kReset_AnalysisData);
    if (!document || !clip)
        return;
    if (const ResultsPtr results = Settings::GetMusicRetargetResults(*clip->GetPropertyList()))
        StartClipRetarget(document, clip, results, true, false);
}

// Does two separate jobs: it installs the audio, if there is some, and it makes the clip listen
// for changes of its source. Empty audio is a valid call that skips the first job, as
// RestoreRetargetedClipsOnLoad uses it for clips whose media is not open. The results are used
// only when audio is installed.
void InstallRemixedSequence(const DocumentPtr& document, const ClipPtr& clip, const hbe::AudioSelection& audio,
                            const zvcore::UTF16String& name, const ResultsPtr& results)
{
    if (!document || !clip)
        return;
    if (!audio.empty()) {
        const boost::intrusive_ptr<hbe::AudioSourceSequence> sequence =
            hbe::AudioSourceSequence::CreateEmpty(name, clip->GetSourceAudioFormat());
        // If the audio cannot be added, the clip keeps the sequence it has, and the steps below
        // still run.
        if (sequence && sequence->AddAudio(audio, false)) {
            const boost::intrusive_ptr<PlaybackSafeMultiAction> compound(new PlaybackSafeMultiAction(u""));
            compound->SetActionType(kHistoryActionType_RetargetClip);
            if (const auto set = MusicRetargetActions::CreateSetRetargetSequenceAction(document, clip, sequence,
                                                                                       results, u""))
                compound->AddAction(set);
            // Installed at once: the settings change that asked for it is the history's entry.
            compound->Redo();
        }
    }
    // One callback per clip and session, however many renders are installed.
    MultitrackDocument* raw = document.get();
    // The clip holds this callback, so a counted pointer to the clip inside it would form a cycle
    // and the clip would never be freed.
    hbe::AudioSourceSequenceClip* self = clip.get(); // the clip calls it, so it is alive then
    const auto changed = document->GuardedByDocument(
        [raw, self](OperationPtr) { OnTrueSequenceChanged(DocumentPtr(raw), ClipPtr(self)); });
    // GuardedByDocument gives a function that takes an operation. There is none for a source
    // change, so null is passed, and the lambda above ignores it.
    clip->AddTrueSequenceChangedCallback(raw, [changed] { changed(nullptr); });
    // A clip whose settings ask for segments is split as soon as its remix is in place.
    if (Settings::GetClipMusicRetargetParameters(*clip->GetPropertyList()).splitIntoSegments)
        ExecuteSplitClipIntoRetargetSegmentsAction(document, clip);
}

// The order matters: placement first, then the audio, then the callback. A callback that sets a
// placement of its own, as the load and a failed settings step do, thus has the last word.
void OnRemixRenderFinished(const DocumentPtr& document, const ClipPtr& clip, const OperationPtr& operation,
                           const boost::intrusive_ptr<hbe::ClipMove>& placement, const RemixCallback& callback)
{
    if (!document || !clip || !operation)
        return;
    // A render replaced while it waited never ran and put nothing on the clip: the newer render,
    // which trimmed the clip to its own target, restores its own placement.
    const bool ran = operation->GetStartTime() > 0.0;
    if (placement && ran) {
        // The clip's changed signal is held back while the placement is put back; the two calls
        // must stay paired.
        clip->SuspendClipChangedSignal(true);
        RestoreClipPlacement(document, clip, placement);
        clip->SuspendClipChangedSignal(false);
    }
    if (clip->GetActiveProcessingJob() == operation)
        clip->SetActiveProcessingJob(nullptr);
    const bool success = Succeeded(operation);
    // The results are copied into an object of their own, so what the clip and an undo step keep
    // is separate from the filter's object. A successful render without results reports true with
    // a null pointer.
    ResultsPtr results;
    if (success)
        if (const ResultsPtr made = RemixFilterOf(operation)->GetRetargetResults())
            results = std::make_shared<hvc::components::MusicRetargetResults>(*made);
    ApplyRemixRender(document, clip, operation, results);
    if (callback)
        callback(success, results);
}

/// A restore render ended, whatever its outcome: the clip back at its loaded placement and stretch.
void OnRestoredClipRenderFinished(const DocumentPtr& document, const ClipPtr& clip,
                                  const boost::intrusive_ptr<hbe::ClipMove>& loaded,
                                  const hbe::StretchParameters& stretch)
{
    // The render before this left the clip at the placement StartRemixRender recorded, after its
    // trim. The loaded placement goes back first, then the stretch. The stretch action is run
    // directly and not posted, so loading a session adds no undo step.
    if (!document || !clip)
        return;
    RestoreClipPlacement(document, clip, loaded);
    if (const auto action = CreateStretchClipsAction(document, {{clip, stretch}}, u"", true))
        action->Redo();
}

} // namespace

// Starts a render for each remixed clip of a loaded session and returns before those renders end.
// False means that at least one clip had no track or no operation could be made for it; the others
// are still handled. A clip whose media is not open does not count as a failure.
bool RestoreRetargetedClipsOnLoad(const DocumentPtr& document)
{
    std::vector<ClipPtr> clips;
    GetRetargetedClips(document, clips);
    bool restored = true;
    for (const ClipPtr& clip : clips) {
        const ResultsPtr results = Settings::GetMusicRetargetResults(*clip->GetPropertyList());
        if (!document->GetDocumentForClip(clip)) {
            // Its media is not open: nothing to render, the clip only hears of its source's change.
            const boost::intrusive_ptr<hbe::AudioSourceSequence> source = clip->GetTrueAudioSourceSequence();
            InstallRemixedSequence(document, clip, hbe::AudioSelection(), source ? source->GetName() : u"", results);
            continue;
        }
        const boost::intrusive_ptr<hbe::ClipMove> loaded = PlacementOf(document, clip);
        // Made here to learn whether a render is possible; StartClipRetarget builds the operation
        // that runs.
        const OperationPtr operation = CreateRemixOperation(clip, Settings::GetClipMusicRetargetParameters(*clip->GetPropertyList()), false, results);
        if (!loaded || !operation) {
            restored = false;
            continue;
        }
        // Read before the render is started and copied into the callback. The plain session
        // pointer is good there because the callback is called from OnRemixRenderFinished, which
        // runs inside a guarded slot.
        const hbe::StretchParameters stretch = clip->GetStretchParameters();
        MultitrackDocument* raw = document.get();
        StartClipRetarget(document, clip, results, false, true, [raw, clip, loaded, stretch](bool, const ResultsPtr&) {
            OnRestoredClipRenderFinished(DocumentPtr(raw), clip, loaded, stretch);
        });
    }
    return restored;
}

// For callers that need no word of the outcome: the empty callback is tested before it would be
// called.
void StartClipRetarget(const DocumentPtr& document, const ClipPtr& clip, const ResultsPtr& results, bool atOnce,
                       bool startFlag)
{
    StartClipRetarget(document, clip, results, atOnce, startFlag, RemixCallback());
}

// The settings come from the clip, so new ones must be stored there before this is called. Null
// results mean a render from the stored analysis, other results a render from what they hold.
void StartClipRetarget(const DocumentPtr& document, const ClipPtr& clip, const ResultsPtr& results, bool atOnce,
                       bool startFlag, const RemixCallback& callback)
{
    if (!clip)
        return;
    StartRemixRender(document, clip, Settings::GetClipMusicRetargetParameters(*clip->GetPropertyList()), results,
                     callback, atOnce, startFlag);
}

void AnalyzeClipForRemix(const DocumentPtr& document, const ClipPtr& clip)
{
    if (!document || !clip)
        return;
    // With continueToRender false the slot ends after the data is stored, and the empty callback
    // means that nobody is told.
    StartRemixAnalysis(document, clip, AnalysisSlot(document, clip, false, Settings(), RemixCallback()));
}

void ResetRemixedSequenceNow(const DocumentPtr& document, const ClipPtr& clip)
{
    // Run directly and not posted, so it leaves no undo step of its own. The action may be null,
    // and then the clip stays as it is.
    if (const auto reset = MusicRetargetActions::CreateResetRetargetSequenceAction(document, clip, u""))
        reset->Redo();
}

// A target of zero or less puts the clip's own audio back, even with remix switched on. A positive
// target with remix switched off does nothing. Otherwise the clip is analysed first if it needs
// that, and then rendered through the queue with null results, so from the analysis.
void StartRemixForSettings(const DocumentPtr& document, const ClipPtr& clip, const Settings& settings,
                           const RemixCallback& callback)
{
    if (!document || !clip)
        return;
    if (settings.targetDuration <= 0) {
        ResetRemixedSequenceNow(document, clip);
    } else if (settings.musicRetargetingEnabled) {
        // The request's callback goes with the analysis to the render it starts.
        if (NeedsRemixAnalysis(clip))
            StartRemixAnalysis(document, clip, AnalysisSlot(document, clip, true, settings, callback));
        else
            StartRemixRender(document, clip, settings, nullptr, callback, false, true);
    }
}

void ApplyRemixSettings(const DocumentPtr& document, const ClipPtr& clip, const Settings& settings,
                        const RemixCallback& callback)
{
    if (!clip)
        return;
    // Stored before the session is tested, so a clip without a session still gets its settings.
    Settings::SetClipMusicRetargetParameters(settings, *clip->GetPropertyList());
    // The clip's own session, which need not be the active document.
    if (!document)
        return;
    // A remixed clip is reverted here and the work ends. A clip that is not remixed has nothing to
    // revert: without a target it returns, and with remix off but a target of, say, 30 it goes on
    // to StartRemixForSettings, which does nothing for it.
    if (!settings.musicRetargetingEnabled || settings.targetDuration <= 0) {
        if (IsRetargetedClip(clip)) {
            if (const auto reset = MusicRetargetActions::CreateResetRetargetSequenceAction(
                    document, clip, GetLocString(kRevertRemixSettings)))
                reset->Redo();
            return;
        }
        if (settings.targetDuration <= 0)
            return;
    }
    StartRemixForSettings(document, clip, settings, callback);
}

} // namespace app::MusicRetargetUtils
