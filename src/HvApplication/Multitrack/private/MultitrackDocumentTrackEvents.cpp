// What a session does when its tracks come, go or change, and when the multitrack preferences
// change.

#include "Multitrack/MultitrackDocument.h"

#include <vector>

#include "Multitrack/SelectionManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"

namespace app {

void MultitrackDocument::OnAudioTrackAdded(boost::intrusive_ptr<hbe::AudioTrack> track)
{
    if (!track)
        return;
    if (const boost::intrusive_ptr<hbe::AudioClipTrack> clipTrack = boost::dynamic_pointer_cast<hbe::AudioClipTrack>(track)) {
        mTrackRecordArmConnections.Connect(clipTrack, clipTrack->GetRecordArmedStateChangedSignal());
        // A track that comes back (an undone removal) brings its clips along.
        std::vector<boost::intrusive_ptr<hbe::AudioSourceSequenceClip>> clips;
        for (auto clip = clipTrack->ClipBegin(); clip != clipTrack->ClipEnd(); ++clip)
            if (auto audio = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(*clip))
                clips.push_back(audio);
        for (const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip : clips)
            OnAudioSourceSequenceClipAdded(clip, clipTrack);
    }
    mTrackMuteConnections.Connect(track, track->GetMuteStateChangedSignal());
    mTrackSoloConnections.Connect(track, track->GetSoloStateChangedSignal());
    // The track's effects ask the session for time, tempo and transport.
    if (const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = track->GetAudioHvCompRack())
        rack->SetAudioFilterHost(this);
    mTrackNameConnections.Connect(track, track->GetNameChangedSignal());
}

void MultitrackDocument::OnAudioTrackRemoved(boost::intrusive_ptr<hbe::AudioTrack> track)
{
    if (!track)
        return;
    if (mLastSelectedTrack == track.get())
        mLastSelectedTrack = nullptr;
    mTrackNameConnections.Disconnect(track);
    mTrackRecordArmConnections.Disconnect(track);
    mTrackMuteConnections.Disconnect(track);
    mTrackSoloConnections.Disconnect(track);
}

void MultitrackDocument::OnTrackOutputChanged()
{
    // Undo and redo of routing announce themselves when the change ends.
    if (!mInUndoChange)
        SendOutMultitrackDocumentChangedSignal();
}

void MultitrackDocument::OnTrackSelectionChanged(const std::vector<TrackPtr>&)
{
    if (IsActive())
        UpdateEffectsRackContext();
}

void MultitrackDocument::OnTrackNameChanged(hbe::Track*, const zvcore::UTF16String&) { UpdateEffectsRackContext(); }

void MultitrackDocument::OnTrackMuteStateChanged() { SendOutMultitrackDocumentChangedSignal(); }

void MultitrackDocument::OnTrackSoloStateChanged(bool, hbe::AudioTrack* track)
{
    if (mInUndoChange)
        return;
    const hbe::AudioTrackGroup* group = track ? track->GetAudioTrackGroup() : nullptr;
    const bool master = group && group->GetMasterTrack().get() == track;
    // An exclusive solo changes many tracks at once; it is announced by whoever started it.
    if (master || !mTrackSoloingInProgress)
        SendOutMultitrackDocumentChangedSignal();
}

void MultitrackDocument::OnMultitrackSettingsChanged() {}

} // namespace app
