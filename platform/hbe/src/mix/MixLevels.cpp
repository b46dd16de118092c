/*
 * Builds the mixer's parameters from components: each accessor picks the component, its parameter
 * index, a scale and a neutral value, and ParamOf turns them into a MixParam. Track and send
 * levels share the track's automation mode, while clip parameters pass true and so depend on their
 * own parameter's state alone.
 */
#include "mix/MixLevels.h"

#include "hbe/AudioComponent.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hvc/KeyframeContainer.h"

namespace hbe::detail {

MixParam ParamOf(const AudioComponent* component, int index, float scale, float neutral, bool automated)
{
    // The neutral value is returned unscaled, so it must already be in the mix's units.
    if (!component || component->GetBypass())
        return MixParam::Constant(neutral);
    MixParam p = MixParam::Constant(component->GetParam(index));
    // Set before the curve is looked at, so it holds for a fixed value and for keyframes alike.
    p.scale = scale;
    const boost::intrusive_ptr<AudioParams> params = component->GetAudioParams();
    const boost::intrusive_ptr<AudioParam> param = params ? params->GetAudioParam(index) : nullptr;
    // If one condition fails, the component's current value, taken above, stands.
    if (automated && param && param->CanAutomate() && param->IsAutomationOn() &&
        !param->GetKeyframeContainer().IsEmpty()) {
        p.curve = param->GetKeyframeContainer().GetCurve();
        if (const AudioParamNormalizer* normalizer = param->GetNormalizer())
            p.normalizer = *normalizer;
    }
    return p;
}

namespace {

// A fader not made yet is the one a track starts with: neutral, as a missing component reads.
// A track's parameters follow their keyframes unless its automation is off.
bool Automated(const AudioTrack& track) { return track.GetAutomationMode() != kAutomationMode_Off; }

} // namespace

MixParam TrackVolume(const AudioTrack& track)
{
    return ParamOf(track.PeekFaderComp(), AudioFaderComp::kVolume, 1.0f, 1.0f, Automated(track));
}

MixParam TrackPan(const AudioTrack& track)
{
    // The component's pan runs in hundredths: -50 becomes -0.5.
    return ParamOf(track.PeekFaderComp(), AudioFaderComp::kPan, 0.01f, 0.0f, Automated(track));
}

MixParam SendLevel(const AudioTrack& track, const AudioSendComp& send)
{
    // Neutral is 0 here, not 1 as for a fader: a bypassed send must feed nothing.
    return ParamOf(&send, AudioSendComp::kVolume, 1.0f, 0.0f, Automated(track));
}

MixParam SendPan(const AudioTrack& track, const AudioSendComp& send)
{
    return ParamOf(&send, AudioSendComp::kPan, 0.01f, 0.0f, Automated(track));
}

MixParam ClipGain(const AudioClip& clip)
{
    return ParamOf(clip.GetVolumeComp().get(), AudioGainComp::kVolume, 1.0f, 1.0f, true);
}

MixParam ClipPan(const AudioClip& clip)
{
    return ParamOf(clip.GetVolumeComp().get(), AudioGainComp::kPan, 0.01f, 0.0f, true);
}

} // namespace hbe::detail
