#pragma once
// What the rack actions share: bringing the rack back into view while a favorite is edited,
// swapping a slot's effect for a proxy of its state and back, and handing the automation of the
// effects a capture kept to the effects in the same slots now.

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioHvCompRack.h"

namespace app::racks {

/// Calls the rack-switching callback while a favorite's rack is edited (when one is set).
void SwitchToEffectRackIfFavoriteEditMode();
/// The slot's effect becomes a proxy holding its state; its keyframes stay. Nothing for an empty
/// slot or an effect that is a proxy already.
void ZombifySlotEffect(const hbe::AudioHvCompRack::SlotInfo& info);
/// The proxy's effect is made again and put back, with the keyframes; with keyframes the
/// component's automation is switched to read. An effect the host no longer makes keeps its proxy.
void ReviveSlotEffect(const hbe::AudioHvCompRack::SlotInfo& info);
/// For each slot, the keyframes of the captured component go to the rack's component there.
void HandOverKeyframes(const std::vector<hbe::AudioHvCompRack::SlotInfo>& saved, hbe::AudioHvCompRack& rack);

} // namespace app::racks
