#pragma once
// The rack edits that may run while the document plays: the rack's power, a slot's power and a
// rack-level parameter. Each undo also puts the rack's power back as it was when the action was
// made (a slot action the slot's power too).

#include <functional>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"

namespace hbe {
class AudioHvCompRack;
}

namespace app {

class EffectsRackAction : public PlaybackSafeAction {
public:
    EffectsRackAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                      bool mergeable);
    ~EffectsRackAction() override;

    boost::intrusive_ptr<hbe::AudioHvCompRack> GetEffectsRack() const { return rack_; }

protected:
    void RedoSelf() override;
    /// The rack's power as it was when the action was made.
    void UndoSelf() override;

    boost::intrusive_ptr<hbe::AudioHvCompRack> rack_;
    bool rackWasOn_ = false;
};

class SlotAction : public EffectsRackAction {
public:
    SlotAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack, unsigned slot);
    ~SlotAction() override;

    unsigned GetSlotIndex() const { return slot_; }

protected:
    void RedoSelf() override;
    /// The slot's power as it was when the action was made, then the rack's.
    void UndoSelf() override;

    unsigned slot_ = 0;
    bool slotWasPowered_ = true;
};

class SetSlotPowerAction : public SlotAction {
public:
    SetSlotPowerAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                       unsigned slot, bool powered);
    ~SetSlotPowerAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    bool oldPower_ = true;
    bool newPower_ = true;
};

class SetRackPowerAction : public EffectsRackAction {
public:
    SetRackPowerAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack, bool on);
    ~SetRackPowerAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    bool oldOn_ = true;
    bool newOn_ = true;
};

/// Calls the setter with the new value, undo with the old one; the rack's power stays alone.
class SetRackParameterAction : public EffectsRackAction {
public:
    using Setter = std::function<void(float)>;

    SetRackParameterAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                           Setter setter, float oldValue, float newValue);
    ~SetRackParameterAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    Setter setter_;
    float oldValue_ = 0.0f;
    float newValue_ = 0.0f;
};

} // namespace app
