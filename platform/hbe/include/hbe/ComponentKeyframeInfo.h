#pragma once
// The keyframes one parameter of one of a clip's components had when they were recorded: what a
// clip keeps of its automation before a remix rearranges it, to remap or restore it afterwards.

#include <cstdint>

#include "hvc/KeyframeContainer.h"
#include "zvcore/utility/Guid.h"

namespace hbe {

struct ComponentKeyframeInfo {
    /// The component's identity (AudioComponent::GetGuid).
    zvcore::utility::Guid component;
    uint32_t parameter = 0;
    hvc::KeyframeSet keyframes;

    /// Every field, keyframes compared whole.
    friend bool operator==(const ComponentKeyframeInfo& a, const ComponentKeyframeInfo& b);
};

} // namespace hbe
