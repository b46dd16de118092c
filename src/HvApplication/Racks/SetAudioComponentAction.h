#pragma once
// Putting an effect into a rack slot, with or without a preset, and taking one out. An effect
// taken out is not destroyed: its filter is swapped for a proxy holding its whole state and its
// automation, and undo revives it, so the same component comes back with its settings and
// keyframes however often the history goes back and forth.

#include <utility>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioHvCompRack.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/proplist/PropList.h"
#include "zvundo/Action.h"

namespace app {

class SetAudioComponentAction : public zvundo::Action {
public:
    /// With `applyLastSettings`, the new effect takes the settings and preset name last used for
    /// its identifier. The slot info must hold a component with an effect.
    SetAudioComponentAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                            const hbe::AudioHvCompRack::SlotInfo& slotInfo, unsigned slot, bool applyLastSettings);
    ~SetAudioComponentAction() override;

    boost::intrusive_ptr<hbe::AudioHvCompRack> GetEffectsRack() const { return rack_; }
    unsigned GetSlotIndex() const { return slot_; }

protected:
    void RedoSelf() override;
    void UndoSelf() override;

    boost::intrusive_ptr<hbe::AudioHvCompRack> rack_;
    unsigned slot_ = 0;
    bool rackWasOn_ = false;
    hbe::AudioHvCompRack::SlotInfo oldSlotInfo_;
    hbe::AudioHvCompRack::SlotInfo newSlotInfo_;
};

/// The same, the new effect then taking the given preset and preset name.
class SetAudioComponentAndPresetAction : public SetAudioComponentAction {
public:
    SetAudioComponentAndPresetAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                                     const hbe::AudioHvCompRack::SlotInfo& slotInfo, unsigned slot,
                                     const zvaudiofilterhost::PresetData& preset,
                                     std::pair<zvcore::UTF16String, bool> presetName);
    ~SetAudioComponentAndPresetAction() override;

protected:
    void RedoSelf() override;

private:
    zvcore::proplist::PropList preset_;
    std::pair<zvcore::UTF16String, bool> presetName_;
};

class RemoveAudioComponentAction : public zvundo::Action {
public:
    RemoveAudioComponentAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioHvCompRack> rack,
                               unsigned slot);
    ~RemoveAudioComponentAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioHvCompRack> rack_;
    unsigned slot_ = 0;
    bool rackWasOn_ = false;
    hbe::AudioHvCompRack::SlotInfo removed_;
};

} // namespace app
