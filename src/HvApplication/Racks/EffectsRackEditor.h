#pragma once
// Makes the undoable edits of one effects rack. A small value: it only names the rack. The caller
// posts what it makes through the effects-rack context (empty: nothing to do).

#include <functional>
#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioHvCompRack.h"
#include "zvundo/Action.h"

namespace zvaudiofilterhost {
class PresetData;
}

namespace app {

class EffectsRackEditor {
public:
    explicit EffectsRackEditor(boost::intrusive_ptr<hbe::AudioHvCompRack> rack);

    /// Puts the slot info's effect into the slot with the settings last used for its identifier,
    /// named "Add" and the effect's name; empty without a component with an effect.
    boost::intrusive_ptr<zvundo::Action> CreateSetAudioComponentAction(const hbe::AudioHvCompRack::SlotInfo& info,
                                                                       unsigned slot) const;
    /// The same with the given preset and preset name instead.
    boost::intrusive_ptr<zvundo::Action>
    CreateSetAudioComponentAndPresetAction(const hbe::AudioHvCompRack::SlotInfo& info, unsigned slot,
                                           const zvaudiofilterhost::PresetData& preset,
                                           const std::pair<zvcore::UTF16String, bool>& presetName) const;
    /// Takes the slot's effect out; empty for an empty slot.
    boost::intrusive_ptr<zvundo::Action> CreateRemoveAudioComponentAction(unsigned slot) const;
    /// Moves (or copies) the source slot's effect to the destination; empty for an empty source.
    boost::intrusive_ptr<zvundo::Action> CreateMoveRackEffectAction(unsigned source, int destination, bool move) const;
    /// An action that empties the rack, named "Clear Effects Rack"; empty without a rack.
    boost::intrusive_ptr<zvundo::Action> CreateClearRackAction() const;
    /// Applies a rack preset.
    boost::intrusive_ptr<zvundo::Action> CreateLoadRackSettingsAction(const zvaudiofilterhost::PresetData& preset) const;
    boost::intrusive_ptr<zvundo::Action> CreateSetRackPowerAction(bool on) const;
    boost::intrusive_ptr<zvundo::Action> CreateSetSlotPowerAction(unsigned slot, bool powered) const;
    /// Sets a rack-level value through `setter`, named "Set" and the parameter's name.
    boost::intrusive_ptr<zvundo::Action> CreateSetRackParameterAction(const zvcore::UTF16String& parameterName,
                                                                      std::function<void(float)> setter,
                                                                      float oldValue, float newValue) const;

private:
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack_;
};

} // namespace app
