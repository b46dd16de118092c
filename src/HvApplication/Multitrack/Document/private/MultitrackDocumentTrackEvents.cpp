// What a session does when its tracks come, go or change, and when the multitrack preferences
// change; the mixer's notifications and the reset of every track's ports.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <vector>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvComp.h"
#include "hbe/MultitrackSequence.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ClipContainer.h"

namespace app {

// Runs for new and returning tracks alike. A clip track first has its audio clips announced one by
// one, as if each had just been added; other kinds of track, such as buses, go straight to the
// rack step at the end.
void MultitrackDocument::OnAudioTrackAdded(boost::intrusive_ptr<hbe::AudioTrack> track)
{
    if (!track)
        return;
    if (const boost::intrusive_ptr<hbe::AudioClipTrack> clipTrack = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track)) {
        // A track that comes back (an undone removal) brings its clips along.
        std::vector<boost::intrusive_ptr<hbe::AudioSourceSequenceClip>> clips;
        // The clips are gathered before any is announced, so the handler never runs while the
        // track's clip list is being walked. The vector's own references also keep the clips alive
        // meanwhile. Clips of other types fail the cast and are left out.
        for (auto clip = clipTrack->ClipBegin(); clip != clipTrack->ClipEnd(); ++clip)
            if (auto audio = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(*clip))
                clips.push_back(audio);
        for (const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip : clips)
            OnAudioSourceSequenceClipAdded(clip, clipTrack);
    }
    // The track's effects ask the session for time, tempo and transport.
    if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = track->GetAudioHvCompRack())
        rack->SetAudioFilterHost(this);
}

// Repairs the selection after a removal. The previously selected track is used if the session
// still has it; otherwise the selection is emptied and EnsureTrackSelected decides.
void MultitrackDocument::OnAudioTrackRemoved(boost::intrusive_ptr<hbe::AudioTrack> track)
{
    if (!track)
        return;
    // Forgotten before the fallback is worked out, so the removed track cannot be chosen as its
    // own replacement.
    if (mPreviouslySelectedTrack == track)
        mPreviouslySelectedTrack.reset();
    // The selection goes back to where it was before the removed track was selected.
    TrackPtr selected;
    // Only a selection made up of exactly the removed track is replaced. With none, several or a
    // different track selected, the method stops here and the selection stays as it is.
    if (mTrackSelectionManager->GetSelectionCount() != 1 || !mTrackSelectionManager->GetFirstSelected(selected) ||
        selected != track)
        return;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    // The remembered pointer may be to a track that has itself left the session, so it is looked
    // up again by ID in the current group. A null result, like having no sequence, leads to the
    // fallback branch.
    const TrackPtr previous = mPreviouslySelectedTrack && sequence
                                  ? sequence->GetAudioTrackGroup()->GetTrackFromID(mPreviouslySelectedTrack->GetID())
                                  : nullptr;
    if (previous) {
        mTrackSelectionManager->SelectItem(previous, true);
    } else {
        mTrackSelectionManager->DeselectAll();
        EnsureTrackSelected();
    }
}

void MultitrackDocument::OnTrackOutputChanged()
{
    // Undo and redo of routing announce themselves when the change ends.
    if (!mInUndoChange)
        SendOutMultitrackDocumentChangedSignal();
}

// Records the track that OnAudioTrackRemoved may return to. When the selection moves from track A
// to track B and both are reported, A is the one no longer selected, so A is remembered. A change
// that only adds tracks finds none and keeps the earlier memory.
void MultitrackDocument::OnTrackSelectionChanged(const std::vector<TrackPtr>& changed)
{
    const auto deselected = std::find_if(changed.begin(), changed.end(), [this](const TrackPtr& track) {
        return track && !mTrackSelectionManager->IsSelected(track);
    });
    if (deselected != changed.end())
        mPreviouslySelectedTrack = *deselected;
    if (IsActive())
        UpdateEffectsRackContext();
}

void MultitrackDocument::OnTrackNameChanged(hbe::Track* track, const zvcore::UTF16String& name)
{
    // Done before the null check, so the rack context is refreshed even when no track is given.
    UpdateEffectsRackContext();
    if (!track)
        return;
    // Racks that exist take the new name; renaming makes none.
    if (const auto* container = dynamic_cast<const hbe::ClipContainer*>(track)) {
        std::vector<boost::intrusive_ptr<hbe::AudioSourceSequenceClip>> clips;
        // Clips without an effect rack component are filtered out here. The rest are collected
        // first, with references held, because GetEffectsRackForClip is called only after the walk
        // is over; its result is not needed.
        for (auto clip = container->ClipBegin(); clip != container->ClipEnd(); ++clip)
            if (auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip->get()); audio && audio->GetAudioHvCompRack())
                clips.emplace_back(audio);
        for (const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip : clips)
            GetEffectsRackForClip(clip);
    }
    // Sends exist only on audio tracks, so any other kind of track is finished at this point.
    auto* audioTrack = dynamic_cast<hbe::AudioTrack*>(track);
    if (!audioTrack)
        return;
    GetEffectsRackForTrack(audioTrack);
    // An effect keyed by this track's send shows the sender by name.
    for (int index = 0; index < hbe::AudioTrack::GetMaxSends(); ++index) {
        const boost::intrusive_ptr<hbe::AudioSendComp> send = audioTrack->GetAudioSendComp(index);
        // Each step passes null on: an empty send slot, a send with no side chain or an effect
        // with no filter all end in a null filter, and the loop goes on to the next slot.
        const boost::intrusive_ptr<hbe::AudioHvComp> effect =
            send ? boost::dynamic_pointer_cast<hbe::AudioHvComp>(send->GetSideChainComponent()) : nullptr;
        const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = effect ? effect->GetAudioFilter() : nullptr;
        if (!filter)
            continue;
        // The bus is held by value, so changing its name here does not reach the filter until it
        // is set back. The comparison avoids setting a bus whose name is already right.
        zvaudiofilterhost::BusDescription bus = filter->GetSideChainTargetBus();
        if (bus.GetName() != name) {
            bus.SetName(name);
            filter->SetSideChainTargetBus(bus);
        }
    }
}

// Unlike routing and solo changes, mute, pan, volume and mono changes are announced at once, even
// during undo or redo.
void MultitrackDocument::OnTrackMuteStateChanged() { SendOutMultitrackDocumentChangedSignal(); }

void MultitrackDocument::OnTrackPanStateChanged() { SendOutMultitrackDocumentChangedSignal(); }

void MultitrackDocument::OnTrackVolumeStateChanged() { SendOutMultitrackDocumentChangedSignal(); }

void MultitrackDocument::OnTrackSumToMonoStateChanged() { SendOutMultitrackDocumentChangedSignal(); }

// Whoever sets this to true must set it back to false; until then OnTrackSoloStateChanged stays
// silent for every track except the master.
void MultitrackDocument::SetTrackSoloing(bool soloing) { mTrackSoloingInProgress = soloing; }

void MultitrackDocument::SetTrackMuting(bool muting) { mTrackMutingInProgress = muting; }

void MultitrackDocument::OnTrackSoloStateChanged(bool, hbe::AudioTrack* track)
{
    if (mInUndoChange)
        return;
    // A null track, or one without a group, counts as not being the master, so it is announced
    // only when no exclusive solo is running.
    const hbe::AudioTrackGroup* group = track ? track->GetAudioTrackGroup() : nullptr;
    const bool master = group && group->GetMasterTrack().get() == track;
    // An exclusive solo changes many tracks at once; it is announced by whoever started it.
    if (master || !mTrackSoloingInProgress)
        SendOutMultitrackDocumentChangedSignal();
}

void MultitrackDocument::OnMultitrackSettingsChanged()
{
    // The back end's automation settings are shared by every session; a value that cannot be
    // read keeps its default.
    ApplicationSettings& settings = ApplicationSettings::Get();
    constexpr auto kFile = ApplicationSettings::ApplicationSettingsFile;
    float automatchTime = 1.0f;
    bool linearThinning = true, intervalThinning = true;
    unsigned minimumTime = 30;
    settings.GetValue<float>(kSection_RootPrefsMultitrack, kPref_Multitrack_AutomatchTime, automatchTime, kFile);
    settings.GetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_LinearEditPointThinning, linearThinning,
                            kFile);
    settings.GetValue<bool>(kSection_RootPrefsMultitrack, kPref_Multitrack_MinimumTimeIntervalThinning,
                            intervalThinning, kFile);
    settings.GetValue<unsigned>(kSection_RootPrefsMultitrack, kPref_Multitrack_MinimumTime, minimumTime, kFile);
    // These setters are static, so the values apply without any sequence being loaded, and calling
    // this again merely writes them anew.
    hbe::AudioComponent::SetAutomatchTime(automatchTime);
    hbe::AudioComponent::SetLinearPointThinning(linearThinning);
    hbe::AudioComponent::SetMinimumTimeIntervalThinning(intervalThinning);
    hbe::AudioComponent::SetMinimumTimeInterval(minimumTime);
}

// Moves tracks off ports that may no longer exist. A track with output 3 and input 1 gets output
// -1 and keeps its input; ports already at -1 or 1 are not touched.
void MultitrackDocument::ResetInputsAndOutputs()
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!sequence)
        return;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    // Port 1 is the one every device has; the others may be gone.
    for (int index = 0; index < group->GetNumTracks(); ++index) {
        const boost::intrusive_ptr<hbe::AudioTrack> track = group->GetAudioTrackAtIndex(index);
        if (!track)
            continue;
        // Outputs are assigned through the sequence, while the input is set on the track itself.
        if (track->GetOutputPortID() != -1 && track->GetOutputPortID() != 1)
            sequence->AssignAudioOutputPort(track, -1, true);
        if (track->GetInputPortID() != -1 && track->GetInputPortID() != 1)
            track->SetInputPortID(-1);
    }
    // The master is handled apart from the loop's rule: it is given port 1 whatever it had before,
    // never -1.
    if (const boost::intrusive_ptr<hbe::AudioTrack> master = group->GetMasterTrack())
        sequence->AssignAudioOutputPort(master, 1, true);
}

} // namespace app
