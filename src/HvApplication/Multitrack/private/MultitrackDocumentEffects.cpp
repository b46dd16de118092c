// The effects racks of a session's tracks and clips, named for the user.

#include "Multitrack/MultitrackDocument.h"

#include "Localization/LocString.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"

namespace app {

boost::intrusive_ptr<hbe::AudioHvCompRack>
MultitrackDocument::GetEffectsRackForTrack(const boost::intrusive_ptr<hbe::AudioTrack>& track) const
{
    if (!track)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = track->GetAudioHvCompRack();
    if (rack)
        rack->SetName(GetLocString("$$$/app/MultitrackDocument/TrackRackNamePrefix=Track: ") + track->GetName());
    return rack;
}

boost::intrusive_ptr<hbe::AudioHvCompRack>
MultitrackDocument::GetEffectsRackForClip(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip) const
{
    if (!clip)
        return nullptr;
    // Every clip has a rack to fill; the back end makes it when first asked for.
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip->GetOrCreateAudioHvCompRack();
    if (!rack)
        return nullptr;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<hbe::Track> track = sequence ? sequence->TrackForClip(clip) : nullptr;
    if (track && !track->GetName().empty())
        rack->SetName(zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/MultitrackDocument/ClipRackNamePrefix=Clip: @0 (@1)"), clip->GetName(), track->GetName()));
    else
        rack->SetName(zvcore::utility::ReplaceInString(
            GetLocString("$$$/app/MultitrackDocument/ClipRackNamePrefixNoTrack=Clip: @0"), clip->GetName()));
    return rack;
}

} // namespace app
