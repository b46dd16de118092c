#pragma once
// Where an audio clip holds a component: 0 to 15 are the slots of its effects rack, and
// kComponentSlot_ClipGain (-16 as a signed number) is its gain, whose parameter 0 is the clip's
// volume envelope.

#include <cstdint>

namespace hbe {

enum ComponentSlot : uint32_t {
    kComponentSlot_ClipGain = 0xFFFFFFF0u,
};

} // namespace hbe
