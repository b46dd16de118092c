// What the effects-rack context shows of a session, and the session's rack mode.

#include "Multitrack/Document/MultitrackDocument.h"

#include "Multitrack/Tracks/ClipEffectStateRestorer.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/PreRenderState.h"

namespace app {

namespace {

/// The restorer factory of a clip's rack: each call captures the clip's edit parameters anew.
boost::intrusive_ptr<zvundo::StateRestorer>
CreateClipEffectStateRestorer(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip)
{
    return new ClipEffectStateRestorer(clip);
}

} // namespace

// Rack, pre-render state and factory start out empty and are handed over even if they stay so,
// which clears the context when the selection offers no rack. An inactive session returns early,
// because the context is shared and would otherwise lose what the active one shows.
void MultitrackDocument::UpdateEffectsRackContext()
{
    if (!IsActive())
        return;
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack;
    boost::intrusive_ptr<hbe::PreRenderState> preRenderState;
    EffectsRackContext::StateRestorerFactory factory;
    if (mEffectsRackMode == EffectsRackContext::kMultitrackMode_Clip) {
        ClipPtr first;
        // Clip mode shows the first selected clip however many are selected, whereas track mode
        // needs exactly one selected track.
        if (mClipSelectionManager->GetFirstSelected(first)) {
            if (const boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip =
                    boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(first)) {
                rack = GetEffectsRackForClip(clip);
                if (rack) {
                    // The factory holds its own reference to the clip, so the clip lives at least
                    // as long as the factory does.
                    factory = [clip] { return CreateClipEffectStateRestorer(clip); };
                    preRenderState = GetPreRenderStateForRack(rack);
                }
            }
        }
    } else {
        const std::vector<TrackPtr> tracks = mTrackSelectionManager->GetSelection();
        if (tracks.size() == 1) {
            if (const boost::intrusive_ptr<hbe::AudioTrack> track = boost::dynamic_pointer_cast<hbe::AudioTrack>(tracks[0])) {
                rack = GetEffectsRackForTrack(track);
                preRenderState = track->GetPreRenderState();
            }
        }
    }
    EffectsRackContext::GetInstance().SetContext(this, rack, preRenderState, factory);
}

// Racks are compared by identity, first the track's own and then those of its clips. Either match
// returns the track's state, since clips are pre-rendered as part of their track. A null rack is
// turned away first, as it would equal the missing rack of some track or clip.
boost::intrusive_ptr<hbe::PreRenderState>
MultitrackDocument::GetPreRenderStateForRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack) const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!rack || !sequence)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    for (int index = 0; index < group->GetNumTracks(); ++index) {
        const boost::intrusive_ptr<hbe::AudioTrack> track = group->GetAudioTrackAtIndex(index);
        if (!track)
            continue;
        if (track->GetAudioHvCompRack() == rack)
            return track->GetPreRenderState();
        if (const auto* clipTrack = dynamic_cast<const hbe::AudioClipTrack*>(track.get()))
            for (auto clip = clipTrack->ClipBegin(); clip != clipTrack->ClipEnd(); ++clip)
                if (const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip->get());
                    audio && audio->GetAudioHvCompRack() == rack)
                    return track->GetPreRenderState();
    }
    return nullptr;
}

void MultitrackDocument::InitEffectsRackMode() { mEffectsRackMode = EffectsRackContext::GetInstance().GetMultitrackMode(); }

// The new mode is copied before the update because UpdateEffectsRackContext decides by
// mEffectsRackMode, not by the context's own mode.
void MultitrackDocument::OnEffectsRackModeChanged()
{
    if (!IsActive())
        return;
    InitEffectsRackMode();
    UpdateEffectsRackContext();
}

} // namespace app
