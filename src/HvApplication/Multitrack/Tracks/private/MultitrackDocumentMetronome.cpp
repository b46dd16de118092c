// The session's metronome: whether it clicks, its beat pattern and its sound, kept in the back
// end's metronome track and component; the document keeps none of it.

#include "Multitrack/Document/MultitrackDocument.h"

#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/MetronomeTrack.h"
#include "hbe/MultitrackSequence.h"
#include "zvplayer/Player.h"

namespace app {

namespace {

// Reads and changes the metronome by going from the sequence through its audio track group to the
// metronome track and that track's component. The two helpers return null when a link is missing;
// the getters then answer off, an empty pattern or sound type 0, and the setters do nothing.
// Setters write straight to the component without a history entry and mark the session dirty only
// on request. Switching the metronome also shows or hides its track, and a new sound restarts a
// playing player.
boost::intrusive_ptr<hbe::MetronomeTrack> MetronomeTrackOf(const boost::intrusive_ptr<hbe::MultitrackSequence>& sequence)
{
    return sequence ? sequence->GetAudioTrackGroup()->GetMetronomeTrack() : nullptr;
}

boost::intrusive_ptr<hbe::MetronomeComp> MetronomeCompOf(const boost::intrusive_ptr<hbe::MultitrackSequence>& sequence)
{
    const boost::intrusive_ptr<hbe::MetronomeTrack> track = MetronomeTrackOf(sequence);
    return track ? track->GetMetronomeComp() : nullptr;
}

} // namespace

bool MultitrackDocument::GetMetronomeEnabled() const
{
    const boost::intrusive_ptr<hbe::MetronomeComp> component = MetronomeCompOf(GetMultitrackSequence());
    return component && component->IsMetronomeEnabled();
}

std::vector<hbe::MetronomeBeatType> MultitrackDocument::GetMetronomePattern() const
{
    const boost::intrusive_ptr<hbe::MetronomeComp> component = MetronomeCompOf(GetMultitrackSequence());
    return component ? component->GetMetronomePatternData().beats : std::vector<hbe::MetronomeBeatType>();
}

hbe::MetronomeSoundType MultitrackDocument::GetMetronomeSoundType() const
{
    const boost::intrusive_ptr<hbe::MetronomeComp> component = MetronomeCompOf(GetMultitrackSequence());
    return component ? component->GetMetronomeSoundType() : hbe::MetronomeSoundType(0);
}

void MultitrackDocument::SetMetronomeEnabled(bool enabled, bool markDirty)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::MetronomeTrack> track = MetronomeTrackOf(sequence);
    const boost::intrusive_ptr<hbe::MetronomeComp> component = track ? track->GetMetronomeComp() : nullptr;
    // Setting the state it already has ends here, so a repeated call neither marks the session
    // dirty nor sends signals.
    if (!component || component->IsMetronomeEnabled() == enabled)
        return;
    // The track hides with its clicks: the selection moves to a neighbour first.
    TrackPtr selected;
    // Only a selection made up of the metronome track alone is moved; with several tracks selected
    // it stays as it is.
    if (mTrackSelectionManager->GetSelectionCount() == 1 && mTrackSelectionManager->GetFirstSelected(selected) &&
        selected == track) {
        const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
        const int index = track->GetIndex();
        // The neighbour is the track before, or the one after when the metronome comes first:
        // index 3 gives 2, index 0 gives 1.
        const TrackPtr neighbour = group->GetTrackAtIndex(index == 0 ? 1 : index - 1);
        if (neighbour)
            mTrackSelectionManager->ReplaceSelection({neighbour}, true);
        else
            mTrackSelectionManager->DeselectAll();
    }
    component->SetMetronomeEnabled(enabled);
    track->SetVisible(enabled);
    if (markDirty)
        SetDocumentExplicitlyDirty();
    (*mMetronomeEnabledStateChangedSignal)(enabled);
    // Solo is taken off once the metronome is off, or the hidden track would stay soloed with
    // nothing on screen to show it.
    if (!enabled && track->IsSolo())
        sequence->GetAudioTrackGroup()->SetTrackSolo(track, false, false, false);
    // Sent last, so that listeners find visibility, selection and solo already settled.
    SendOutMultitrackDocumentChangedSignal();
}

void MultitrackDocument::SetMetronomePattern(const std::vector<hbe::MetronomeBeatType>& pattern, bool markDirty)
{
    const boost::intrusive_ptr<hbe::MetronomeComp> component = MetronomeCompOf(GetMultitrackSequence());
    if (!component)
        return;
    // The whole pattern data is read, given new beats and written back, which keeps its other
    // fields. There is no comparison with the old beats, so an equal pattern still marks the
    // session dirty when asked to.
    hbe::MetronomePatternData data = component->GetMetronomePatternData();
    data.beats = pattern;
    component->SetMetronomePatternData(data);
    if (markDirty)
        SetDocumentExplicitlyDirty();
}

void MultitrackDocument::SetMetronomeSoundType(hbe::MetronomeSoundType type, bool markDirty)
{
    const boost::intrusive_ptr<hbe::MetronomeComp> component = MetronomeCompOf(GetMultitrackSequence());
    if (!component)
        return;
    component->SetMetronomeSoundType(type);
    if (markDirty)
        SetDocumentExplicitlyDirty();
    // A playing player takes the new sound only when it starts again.
    const boost::intrusive_ptr<zvplayer::Player> player = GetPlayer();
    // The order of the tests matters: the player is stopped only if it is playing and restarted
    // only if that stop succeeded, so an idle player is never started.
    if (player && player->IsPlaying() && player->StopForRestart(true))
        player->Restart();
    (*mMetronomeSoundTypeChangedSignal)(component->GetMetronomeSoundType());
}

} // namespace app
