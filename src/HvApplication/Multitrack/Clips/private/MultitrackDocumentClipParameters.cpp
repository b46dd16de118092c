/*
 * Hands a clip's static parameter value to its component: the first parameter of the component in
 * the given slot is set from its keyframe container's default value, turned into a plain value
 * where a normalizer exists. A parameter that has keyframes is left alone, and a missing clip,
 * component, parameter set or parameter ends the call without effect.
 */
#include "Multitrack/Document/MultitrackDocument.h"

#include "hbe/AudioComponent.h"
#include "hbe/AudioParam.h"
#include "hbe/Clip.h"

namespace app {

void MultitrackDocument::SyncParametersOnClip(const boost::intrusive_ptr<hbe::AudioClip>& clip,
                                              hbe::ComponentSlot slot)
{
    const boost::intrusive_ptr<hbe::AudioComponent> component = clip ? clip->GetComponent(slot) : nullptr;
    const boost::intrusive_ptr<hbe::AudioParams> params = component ? component->GetAudioParams() : nullptr;
    const boost::intrusive_ptr<hbe::AudioParam> param = params ? params->GetAudioParam(0) : nullptr;
    if (!param)
        return;
    const hvc::KeyframeContainer& keyframes = param->GetKeyframeContainer();
    if (!keyframes.IsEmpty())
        return;
    // The container keeps normalised values where the parameter has a scale; the component takes
    // plain ones.
    float value = keyframes.GetDefaultValue();
    if (const hbe::AudioParamNormalizer* normalizer = param->GetNormalizer())
        value = normalizer->Denormalize(value);
    component->SetParam(0, value);
}

} // namespace app
