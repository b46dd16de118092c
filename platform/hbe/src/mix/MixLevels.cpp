#include "mix/MixLevels.h"

#include "hbe/AudioComponent.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hvc/KeyframeContainer.h"

namespace hbe::detail {

MixParam ParamOf(const AudioComponent* component, int index, float scale, float neutral, bool automated)
{
    if (!component || component->GetBypass())
        return MixParam::Constant(neutral);
    MixParam p = MixParam::Constant(component->GetParam(index));
    p.scale = scale;
    const boost::intrusive_ptr<AudioParams> params = component->GetAudioParams();
    const boost::intrusive_ptr<AudioParam> param = params ? params->GetAudioParam(index) : nullptr;
    if (automated && param && param->CanAutomate() && !param->GetKeyframeContainer().IsEmpty()) {
        p.curve = param->GetKeyframeContainer().GetCurve();
        if (const AudioParamNormalizer* normalizer = param->GetNormalizer())
            p.normalizer = *normalizer;
    }
    return p;
}

// Tracks, sends and clips carry no level components of their own yet: unity and centre.
MixParam TrackVolume(const AudioTrack&) { return MixParam::Constant(1.0f); }
MixParam TrackPan(const AudioTrack&) { return MixParam::Constant(0.0f); }
MixParam SendLevel(const AudioSendComp&) { return MixParam::Constant(1.0f); }
MixParam SendPan(const AudioSendComp&) { return MixParam::Constant(0.0f); }
MixParam ClipGain(const AudioClip&) { return MixParam::Constant(1.0f); }

} // namespace hbe::detail
