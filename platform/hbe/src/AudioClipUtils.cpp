/*
 * Links a clip's parameter keyframes to records kept in its property list. One function walks the
 * clip's components and hands each parameter's keyframes to a visitor; another turns such a visit
 * into a record, taking the visitor's arguments in the same order after the list it appends to.
 * The last two write a list of records to the clip and read it back.
 */
#include "hbe/AudioClipUtils.h"

#include "ComponentInfoCodec.h"
#include "hbe/AudioComponent.h"
#include "hbe/Clip.h"
#include "hbe/PropertyList.h"

namespace hbe::AudioClipUtils {

void IterateOverClipComponents(const boost::intrusive_ptr<AudioClip>& clip, const ComponentVisitor& visit)
{
    if (!clip || !visit)
        return;
    for (ComponentSlot slot : clip->GetComponentSlots()) {
        const boost::intrusive_ptr<AudioComponent> component = clip->GetComponent(slot);
        // An empty slot and a component without parameters both end up as null here, which the
        // loop condition below skips.
        const boost::intrusive_ptr<AudioParams> params = component ? component->GetAudioParams() : nullptr;
        for (unsigned i = 0; params && i < params->GetNumParams(); ++i)
            if (const auto param = params->GetAudioParam(int(i)))
                visit(component, i, param->GetKeyframeContainer().GetKeyframes());
    }
}

void GetComponentsKeyframesInfo(std::vector<ComponentKeyframeInfo>& infos,
                                const boost::intrusive_ptr<AudioComponent>& component, uint32_t parameter,
                                const hvc::KeyframeSet& keyframes)
{
    if (component)
        infos.push_back({component->GetGuid(), parameter, keyframes});
}

void SetClipComponentInfos(const boost::intrusive_ptr<AudioClip>& clip, const std::vector<ComponentKeyframeInfo>& infos)
{
    if (clip)
        detail::WriteComponentInfos(*clip->GetPropertyList(), infos);
}

std::vector<ComponentKeyframeInfo> GetClipComponentInfos(const boost::intrusive_ptr<AudioClip>& clip)
{
    // A null clip reads as an empty list, just as writing to one does nothing.
    return clip ? detail::ReadComponentInfos(*clip->GetPropertyList()) : std::vector<ComponentKeyframeInfo>{};
}

} // namespace hbe::AudioClipUtils
