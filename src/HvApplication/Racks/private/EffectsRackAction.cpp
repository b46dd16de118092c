/*
 * Runs small rack edits by remembering the state at construction and writing it back on undo. The
 * constructors read the rack's and the slot's power before anything is performed. Undo then goes
 * from the most derived class down to the base: first the edited value, then the slot's power,
 * then the rack's. Parameter changes are the exception, as they go through a caller's setter and
 * stop there.
 */
#include "Racks/EffectsRackAction.h"

#include <utility>

#include "RackSlotEffects.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioHvCompRack.h"

namespace app {

// The power is read from the member rack_, which is initialised first, because the parameter has
// been moved from by then. A null rack counts as off.
EffectsRackAction::EffectsRackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                                     bool mergeable)
    : PlaybackSafeAction(true, mergeable, name), rack_(std::move(rack)), rackWasOn_(rack_ && !rack_->GetBypass())
{
}

EffectsRackAction::~EffectsRackAction() = default;

void EffectsRackAction::RedoSelf() {}

void EffectsRackAction::UndoSelf()
{
    // Bypass is the opposite of power: a rack that was on has rackWasOn_ true and gets
    // SetBypass(false).
    if (rack_)
        rack_->SetBypass(!rackWasOn_);
}

// The base has already taken the rack, so its rack_ is used here. A null rack counts the slot as
// powered.
SlotAction::SlotAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack, unsigned slot)
    : EffectsRackAction(name, std::move(rack), false), slot_(slot), slotWasPowered_(!rack_ || rack_->IsSlotPowered(slot))
{
}

SlotAction::~SlotAction() = default;

void SlotAction::RedoSelf() {}

void SlotAction::UndoSelf()
{
    if (rack_)
        rack_->SetSlotPower(slot_, slotWasPowered_);
    EffectsRackAction::UndoSelf();
}

SetSlotPowerAction::SetSlotPowerAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                                       unsigned slot, bool powered)
    : SlotAction(name, std::move(rack), slot), oldPower_(slotWasPowered_), newPower_(powered)
{
    SetActionType(kHistoryActionType_SetSlotPower);
}

SetSlotPowerAction::~SetSlotPowerAction() = default;

void SetSlotPowerAction::RedoSelf()
{
    if (rack_)
        rack_->SetSlotPower(slot_, newPower_);
}

void SetSlotPowerAction::UndoSelf()
{
    if (rack_)
        rack_->SetSlotPower(slot_, oldPower_);
    // The base writes slotWasPowered_, the same value as oldPower_, so the slot is left unchanged
    // by it; the call is needed for the rack's power.
    SlotAction::UndoSelf();
}

SetRackPowerAction::SetRackPowerAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                                       bool on)
    : EffectsRackAction(name, std::move(rack), false), oldOn_(rackWasOn_), newOn_(on)
{
    SetActionType(kHistoryActionType_SetRackPower);
}

SetRackPowerAction::~SetRackPowerAction() = default;

void SetRackPowerAction::RedoSelf()
{
    if (rack_)
        rack_->SetBypass(!newOn_);
}

void SetRackPowerAction::UndoSelf()
{
    if (rack_)
        rack_->SetBypass(!oldOn_);
    EffectsRackAction::UndoSelf();
}

SetRackParameterAction::SetRackParameterAction(const zvcore::UTF16String& name,
                                               boost::intrusive_ptr<hbe::AudioHvCompRack> rack, Setter setter,
                                               float oldValue, float newValue)
    : EffectsRackAction(name, std::move(rack), true), setter_(std::move(setter)), oldValue_(oldValue), newValue_(newValue)
{
    SetActionType(kHistoryActionType_SetRackParameter);
}

SetRackParameterAction::~SetRackParameterAction() = default;

// The rack's power is not this action's: neither step goes through the base's undo.
void SetRackParameterAction::RedoSelf()
{
    racks::SwitchToEffectRackIfFavoriteEditMode();
    // Calling an empty std::function throws, hence the test.
    if (setter_)
        setter_(newValue_);
}

void SetRackParameterAction::UndoSelf()
{
    racks::SwitchToEffectRackIfFavoriteEditMode();
    if (setter_)
        setter_(oldValue_);
}

} // namespace app
