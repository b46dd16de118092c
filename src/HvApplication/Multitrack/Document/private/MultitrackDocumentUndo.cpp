// How a session's edits become undo entries, what the session does around each change of its
// history, and the undoable start time.

#include "Multitrack/Document/MultitrackDocument.h"
#include "Racks/SetAudioComponentAction.h"

#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/SetStartTimeAction.h"
#include "Multitrack/Editors/private/AudioComponentActions.h"
#include "Multitrack/Tracks/private/TrackActions.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

// --- posting edits

bool MultitrackDocument::PostEdit(const EditPost& edit)
{
    // Without an undoer or a main action nothing is posted, and the caller gets false.
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!undoer || !edit.main)
        return false;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    // The restorer captures the track and clip selection in its constructor, so it has to be made
    // before the post below can alter either.
    if (edit.changesSelection)
        edit.main->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    const zvcore::UTF16String name = edit.name.empty() ? edit.main->GetActionString() : edit.name;
    const boost::intrusive_ptr<zvundo::MultiAction> container(
        edit.playbackSafe ? new PlaybackSafeMultiAction(name) : new zvundo::MultiAction(name));
    // The type matters beyond display: OnUndoStackBeforeEachAction compares it. A main action
    // typed A;Paste, posted without a type of its own, gives a container that the hook recognises
    // as a paste.
    container->SetActionType(edit.actionType.empty() ? edit.main->GetActionType() : edit.actionType);
    // The main action must stay first, since the undo hook looks only at the container's first
    // action to recognise a track removal.
    container->AddAction(edit.main);
    for (const ActionPtr& followUp : edit.followUps)
        container->AddAction(followUp);
    // A refused post leaves the selection alone: selectResult does not run and no after-restorer
    // is set.
    if (!undoer->PostAction(container))
        return false;
    if (edit.changesSelection) {
        if (edit.selectResult)
            edit.selectResult();
        // Made only after selectResult has run, so that it captures the selection the edit ends
        // with.
        edit.main->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
    }
    return true;
}

// --- undo hooks

void MultitrackDocument::OnUndoStackBeforeEachAction(boost::intrusive_ptr<zvundo::Action> action)
{
    // Raised even for an inactive session or a null action. Until OnUndoStackEndChange lowers it,
    // the routing and solo handlers send no signals of their own.
    mInUndoChange = true;
    Document::OnUndoStackBeforeEachAction(action);
    if (!IsActive() || !action)
        return;
    // A clip change will announce it; otherwise what touches tracks, automation, fades or clip
    // content is announced when the change ends.
    if (mNotifyChangedOnClipChange)
        return;
    const zvcore::UTF16String& type = action->GetActionType();
    const zvundo::Action* a = action.get();
    // A track removal that also takes its clips out of their groups leads a multi-action.
    if (const auto* multi = dynamic_cast<const zvundo::MultiAction*>(a); multi && !multi->empty()) {
        const zvundo::Action* first = multi->GetAction(0).get();
        if (dynamic_cast<const RemoveAudioClipTrackAction*>(first) || dynamic_cast<const RemoveBusTrackAction*>(first))
            a = first;
    }
    bool announce = dynamic_cast<const SetKeyframesAction*>(a) || dynamic_cast<const SetDefaultValueAction*>(a) ||
                    dynamic_cast<const SetAudioComponentAction*>(a) ||
                    dynamic_cast<const InsertAudioClipTrackAction*>(a) || dynamic_cast<const InsertBusTrackAction*>(a) ||
                    dynamic_cast<const RemoveAudioClipTrackAction*>(a) || dynamic_cast<const RemoveBusTrackAction*>(a);
    announce = announce || type == kHistoryActionType_ApplyAudioFadeIn || type == kHistoryActionType_ApplyAudioFadeOut;
    // These types count only on a multi-action; a single action with the same type is not
    // announced for it.
    if (!announce && dynamic_cast<const zvundo::MultiAction*>(action.get()))
        announce = type == u"A;Open" || type == u"A;Paste" || type == u"A;Delete" || type == u"A;Insert";
    // The flag is only ever raised here, so one matching action among several is enough, and the
    // whole change still ends in a single signal.
    if (announce)
        mNotifyChangedAfterUndo = true;
}

void MultitrackDocument::OnUndoStackEndChange()
{
    // The base class and the rack context are updated while mInUndoChange is still true, so
    // routing or solo changes they cause stay quiet.
    Document::OnUndoStackEndChange();
    UpdateEffectsRackContext();
    // Taken out first: a re-render may start another change of the set.
    const std::set<ClipPtr> stretched = std::move(mStretchChangedClips);
    // A moved-from set is valid but its contents are unspecified, hence the explicit clear.
    mStretchChangedClips.clear();
    mInUndoChange = false;
    for (const ClipPtr& clip : stretched)
        NotifyClipStretchChanged(clip);
    const bool announce = mNotifyChangedAfterUndo;
    // Lowered before the signal goes out, so a listener that starts another undo does not inherit
    // it.
    mNotifyChangedAfterUndo = false;
    if (announce)
        SendOutMultitrackDocumentChangedSignal();
}

// --- start time

void MultitrackDocument::PostStartTimeAction(int64_t start)
{
    // Without an undoer the request is dropped and the start time stays as it was.
    if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
        undoer->PostAction(new SetStartTimeAction(this, start));
}

void MultitrackDocument::SetSMPTEStart(int64_t start)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::MetronomeTrack> metronome =
        sequence ? sequence->GetAudioTrackGroup()->GetMetronomeTrack() : nullptr;
    if (const boost::intrusive_ptr<hbe::MetronomeComp> component = metronome ? metronome->GetMetronomeComp() : nullptr) {
        // The whole pattern is read, changed in one field and written back, so its other settings
        // survive.
        hbe::MetronomePatternData pattern = component->GetMetronomePatternData();
        const int rate = GetAudioSampleRate();
        // Converts samples to milliseconds: 72000 at a rate of 48000 gives 1500.0. Integer
        // division would lose the half second, and a rate of zero or less gives 0.0 instead of
        // dividing.
        pattern.startOffsetMilliseconds = rate > 0 ? double(start) / double(rate) * 1000.0 : 0.0;
        component->SetMetronomePatternData(pattern);
    }
    // The base is told even when the session has no sequence or metronome.
    Document::SetSMPTEStart(start);
}

} // namespace app
