#pragma once
// Where an audio clip or track holds a component: 0 to 15 are the slots of its effects rack, and
// kComponentSlot_ClipGain (-16 as a signed number) is its gain, whose parameter 0 is the clip's
// volume envelope. A track holds its volume and pan in one fader, which both kComponentSlot_ClipGain
// and kComponentSlot_Pan (-15) name.

#include <cstdint>

namespace hbe {

enum ComponentSlot : uint32_t {
    kComponentSlot_ClipGain = 0xFFFFFFF0u,
    kComponentSlot_Pan = 0xFFFFFFF1u,
};

} // namespace hbe
