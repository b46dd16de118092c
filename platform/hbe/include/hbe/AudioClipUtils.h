#pragma once
// Walks over the automation of an audio clip's components, and the keyframe information a clip
// keeps of it (saved with the clip's settings). Main thread.

#include <functional>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/ComponentKeyframeInfo.h"

namespace hbe {

class AudioClip;
class AudioComponent;

namespace AudioClipUtils {

/// (component, parameter index, the parameter's keyframes now).
using ComponentVisitor =
    std::function<void(const boost::intrusive_ptr<AudioComponent>&, uint32_t, const hvc::KeyframeSet&)>;

/// Calls `visit` for every parameter of every component in the clip's occupied slots, slot by slot
/// in the clip's order, parameters in index order. Nothing for a null clip.
void IterateOverClipComponents(const boost::intrusive_ptr<AudioClip>& clip, const ComponentVisitor& visit);
/// A visitor's step that appends the parameter's information to `infos`.
void GetComponentsKeyframesInfo(std::vector<ComponentKeyframeInfo>& infos,
                                const boost::intrusive_ptr<AudioComponent>& component, uint32_t parameter,
                                const hvc::KeyframeSet& keyframes);
/// Stores the list on the clip, replacing what it kept (an empty list keeps nothing).
void SetClipComponentInfos(const boost::intrusive_ptr<AudioClip>& clip, const std::vector<ComponentKeyframeInfo>& infos);
/// What the clip keeps; empty for none or a null clip.
std::vector<ComponentKeyframeInfo> GetClipComponentInfos(const boost::intrusive_ptr<AudioClip>& clip);

} // namespace AudioClipUtils

} // namespace hbe
