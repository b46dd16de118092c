/*
 * Moves an effect within a rack and undoes it by remembering where each effect came from, not by
 * running the move backwards. Redo compares the slots before and after the move to build that map,
 * and undo uses it to rebuild the former order. Slot power and the rack's own power are captured
 * once, at construction.
 */
#include "Racks/MoveRackEffectAction.h"

#include <utility>
#include <vector>

#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioHvCompRack.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace app {

// rackWasOn_ reads the member because the parameter has been moved from, so rack_ must be declared
// before it.
MoveRackEffectAction::MoveRackEffectAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                                           unsigned source, int destination, bool move)
    : Action(true, false, name), rack_(std::move(rack)), rackWasOn_(rack_ && !rack_->GetBypass()), source_(source),
      destination_(destination), move_(move)
{
    SetActionType(kHistoryActionType_MoveRackEffect);
    for (unsigned slot = 0; slot < powers_.size(); ++slot)
        powers_[slot] = !rack_ || rack_->IsSlotPowered(slot);
}

MoveRackEffectAction::~MoveRackEffectAction() = default;

void MoveRackEffectAction::RedoSelf()
{
    if (!rack_)
        return;
    // Where each effect was, by the effect itself: the first slot wins for one seen twice.
    std::map<const zvaudiofilterhost::AudioFilter*, unsigned> before;
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
        if (const auto& component = rack_->GetSlotInfo(slot).component)
            before.emplace(component->GetAudioFilter().get(), slot);
    rack_->MoveEffect(source_, destination_, move_);
    // Rebuilt on each redo. If A, B, C end up as B, C, A, the map is 0→1, 1→2, 2→0. An effect that
    // was not there before gets no entry, so undo does not carry it back.
    origins_.clear();
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
        if (const auto& component = rack_->GetSlotInfo(slot).component)
            if (const auto found = before.find(component->GetAudioFilter().get()); found != before.end())
                origins_[slot] = found->second;
}

void MoveRackEffectAction::UndoSelf()
{
    if (!rack_)
        return;
    rack_->SetBypass(!rackWasOn_);
    // The full layout is gathered before any slot is written, since writing would overwrite
    // effects still to be read. Slots no origin points to stay empty.
    std::vector<hbe::AudioHvCompRack::SlotInfo> restored(hbe::AudioHvCompRack::kSlotCount);
    for (const auto& [slot, origin] : origins_)
        if (origin < restored.size())
            restored[origin] = rack_->GetSlotInfo(slot);
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
        if (rack_->GetSlotInfo(slot) != restored[slot])
            rack_->SetSlotInfo(slot, restored[slot], nullptr);
    for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
        if (rack_->IsSlotPowered(slot) != powers_[slot])
            rack_->SetSlotPower(slot, powers_[slot]);
}

} // namespace app
