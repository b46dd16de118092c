#pragma once
// The effects rack of a sequence: a named chain of 16 effect slots rendered over its audio, in
// slot order, with a power switch per slot and the rack's own (its bypass). Each slot holds a
// component with one effect of the effects host, or nothing. The settings (bypass, switches, and
// per slot the effect's identifier, power and parameters) are saved to and loaded from a preset;
// settings that cannot be taken whole (an unknown effect, a damaged entry) are refused, never half
// taken.
//
// The one track or clip holding the rack hears of every change of what it renders (an effect in,
// out or moved, a switch, an effect's parameter or bypass), through a notice it sets and
// releases; the rack keeps no link of its own to it.
//
// Main thread, like the sequence that owns it; the favorite-edit switch is process-wide.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "hbe/AudioEffectCompGroup.h"
#include "hbe/AudioFormat.h"
#include "hbe/AudioHvComp.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvaudiofilterhost {
class AudioFilter;
class IAudioFilterHost;
class PresetData;
} // namespace zvaudiofilterhost

namespace hbe {

class AudioHvCompRack : public zvcore::utility::RefCountedObject {
public:
    static constexpr unsigned kSlotCount = 16;

    /// What a slot holds: its component, null for an empty slot, and whether the component keeps
    /// the place an effect order gives it (set for every new record; who places effects by order
    /// sets and reads it, the rack only keeps it: it moves and is copied with the slot). The slot's
    /// power is the slot's own (CreateSlotInfo's `powered`, SetSlotPower). Compared and copied as a
    /// value.
    struct SlotInfo {
        boost::intrusive_ptr<AudioHvComp> component;
        bool ordered = true;

        friend bool operator==(const SlotInfo& a, const SlotInfo& b)
        {
            return a.component == b.component && a.ordered == b.ordered;
        }
        friend bool operator!=(const SlotInfo& a, const SlotInfo& b) { return !(a == b); }
    };

    static boost::intrusive_ptr<AudioHvCompRack> Create(const zvcore::UTF16String& name = {});
    /// A rack of its own with the same name, switches, host, preset name and slots, each slot's
    /// effect a clone (so settings loaded into the copy leave this rack alone).
    boost::intrusive_ptr<AudioHvCompRack> Clone() const;

    const zvcore::UTF16String& GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name) { name_ = name; }

    /// The document the rack's effects ask about time and the transport; not owned (null: none).
    void SetAudioFilterHost(zvaudiofilterhost::IAudioFilterHost* host) { host_ = host; }
    zvaudiofilterhost::IAudioFilterHost* GetAudioFilterHost() const { return host_; }

    /// The format of the audio the rack processes (its track's or clip's).
    const AudioFormat& GetAudioFormat() const { return format_; }
    void SetAudioFormat(const AudioFormat& format)
    {
        format_ = format;
        if (group_)
            group_->SetWaveFormat(format);
    }

    /// The rack's own components: its mix and the stages around the slots; never null. Made
    /// when first asked for: a fresh group renders as none, and most racks of a session keep it so.
    boost::intrusive_ptr<AudioEffectCompGroup> GetEffectCompGroup() const;
    /// Whether the rack sits before its track's fader (true) or after it.
    bool IsPreFader() const { return preFader_; }
    void SetPreFader(bool preFader) { preFader_ = preFader; }

    // --- slots (0 to 15; another index is an empty slot that takes nothing)
    static constexpr unsigned kNoSlot = 0xFFFFFFFFu;
    /// The first slot from `start` on that holds no effect; kNoSlot when there is none.
    unsigned GetNextFreeSlot(unsigned start = 0) const;
    /// The slot holding the effect; kNoSlot when none does.
    unsigned GetSlotOfEffect(const zvaudiofilterhost::AudioFilter* effect) const;
    /// The same as a signed slot: -1 when no slot holds the effect.
    int GetSlotForComponent(const zvaudiofilterhost::AudioFilter* effect) const;
    /// The slot's component; null for an empty slot or an index outside the slots.
    boost::intrusive_ptr<AudioHvComp> GetSlotHvComp(unsigned slot) const { return GetSlotInfo(slot).component; }
    /// What a slot would hold of a new effect `id` for audio of `format`: a component over the
    /// effect the filter factory makes; no component for an effect it does not make. `powered` is
    /// the slot's, which the slot keeps itself.
    static SlotInfo CreateSlotInfo(const zvcore::UTF16String& id, const AudioFormat& format, bool powered);
    SlotInfo GetSlotInfo(unsigned slot) const;
    /// Every slot, empty ones included, by index; replaces `infos`.
    void GetSlotInfos(std::map<unsigned, SlotInfo>& infos) const;
    /// The slot's record; false, `info` untouched, for an index outside the slots.
    bool GetSlotInfoForIndex(unsigned slot, SlotInfo& info) const;
    /// The effects present, in the rack's order (ascending slot); replaces `components`.
    void GetComponents(std::vector<boost::intrusive_ptr<AudioComponent>>& components) const;
    /// Puts the slot info in the slot; its power stays. `sender` names who asks; nothing here
    /// reads it. False for an index outside the slots.
    bool SetSlotInfo(unsigned slot, const SlotInfo& info, const void* sender = nullptr);
    /// Puts each slot info of the map in its slot and empties the slots the map does not name;
    /// powers stay. Entries for a slot outside the slots are passed over.
    void SetSlotInfos(const std::map<unsigned, SlotInfo>& infos, const void* sender = nullptr);
    /// The slot's effect; null for an empty slot.
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> GetSlotEffect(unsigned slot) const;
    /// Whether the slot's effect is rendered; true until switched off, also for an empty slot.
    bool IsSlotPowered(unsigned slot) const;
    void SetSlotPower(unsigned slot, bool powered);
    /// Takes the effect out of the slot; the slot's power stays. `sender` names who asks and
    /// `notify` whether listeners are told; nothing here reads them. False for an empty slot.
    bool RemoveSlotEffect(unsigned slot, const void* sender = nullptr, bool notify = true);
    /// With `move`, takes the source slot's effect out and puts it in at `destination`, the slots
    /// between moving up or down one with their powers; else puts a copy of it (a clone, powered)
    /// in at `destination`, the slots from there moving down one (the last must be empty). False,
    /// changing nothing, for an empty source, a destination outside the slots, or a full rack.
    bool MoveEffect(unsigned source, int destination, bool move);
    /// Empties every slot and switches every slot on; the bypass stays.
    void ClearRack();
    /// No slot holds an effect.
    bool Empty() const;
    /// As a new rack: no effect, every slot on, not bypassed.
    bool HasDefaultSettings() const;
    bool HasSlotEffects() const { return !Empty(); }
    /// Whether an effect in a slot takes a side-chain input (such a rack cannot be rendered ahead
    /// on its own).
    bool HasEffectsWithSideChain() const;
    /// Samples what the rack renders lags its input: the sum of the latencies of the effects it
    /// renders (powered, not bypassed; none while the rack is bypassed), at `sampleRate` (0: the
    /// rate of the rack's format). A mix starts the chain that much early to keep it in time.
    int64_t GetLatency(int sampleRate = 0) const;

    // --- switches
    bool GetBypass() const { return bypass_; }
    void SetBypass(bool bypass);
    /// Whether the rack processes only the time selection (else the whole file).
    bool GetProcessingSelectionOnly() const { return selectionOnly_; }
    void SetProcessingSelectionOnly(bool selectionOnly) { selectionOnly_ = selectionOnly; }

    // --- the preset the rack shows, kept as given
    void SetPresetNameAndDirtyState(const zvcore::UTF16String& name, bool dirty);
    const zvcore::UTF16String& GetPresetName() const { return presetName_; }
    bool GetDirtyState() const { return dirty_; }

    // --- settings
    /// Writes the rack's settings into the preset: its switches, and per occupied slot the
    /// effect's identifier, the slot's power and the effect's parameters.
    void SaveSettings(zvaudiofilterhost::PresetData& preset) const;
    /// Takes settings SaveSettings wrote: every slot they do not name becomes empty (and on),
    /// every effect they name is made anew. False, changing nothing, for settings of another
    /// layout or version, a damaged entry, or an effect the effects host does not know.
    bool LoadSettings(const zvaudiofilterhost::PresetData& preset);

    // --- signals, on the main thread, after the rack changed
    /// A component came into the rack (`added` true) or left it (false; a component still in
    /// another slot has not left). Moving an effect between slots tells nothing.
    using EffectAddedOrRemovedSignal = boost::signals2::signal<void(const boost::intrusive_ptr<AudioHvComp>&, bool)>;
    /// A slot's power switched (slot, power).
    using SlotPowerChangedSignal = boost::signals2::signal<void(unsigned, bool)>;
    boost::signals2::connection ConnectEffectAddedOrRemoved(const EffectAddedOrRemovedSignal::slot_type& slot);
    boost::signals2::connection ConnectSlotPowerChanged(const SlotPowerChangedSignal::slot_type& slot);
    /// A slot's effect left it (`added` false, the component that left) or came in (true, the new
    /// one); a slot whose effect was replaced tells both, removal first. Raised per slot by
    /// SetSlotInfo and SetSlotInfos (with their `sender`), RemoveSlotEffect, ClearRack,
    /// LoadSettings and a copying MoveEffect (for every slot the copy shifted).
    using SlotEffectAddedOrRemovedSignal =
        boost::signals2::signal<void(unsigned, bool, const boost::intrusive_ptr<AudioHvComp>&, const void*)>;
    SlotEffectAddedOrRemovedSignal& GetSlotEffectAddedOrRemovedSignal();
    /// Effects changed slots (MoveEffect, moving or copying).
    using RackOrderChangedSignal = boost::signals2::signal<void()>;
    RackOrderChangedSignal& GetRackOrderChangedSignal();

    // --- the holder's notice
    /// Called after a change of what the rack renders: an effect put in, taken out or moved, a
    /// slot's power, the rack's bypass, settings loaded, an effect's parameter or bypass. Changes
    /// that leave the rendered chain alone (an empty slot's power, a bypassed rack's effects) are
    /// not told. Set by the one track or clip holding the rack (`holder`), which releases it when
    /// it lets the rack go; a clone has none.
    void SetChangeNotice(const void* holder, std::function<void()> notice);
    /// Empties the notice when `holder` set it; another holder's stays.
    void ReleaseChangeNotice(const void* holder);

    /// The identifier rack presets are kept under in the preset store.
    static const zvcore::UTF16String& GetIDForPresets();
    /// The name of the preset that holds the settings of the rack last applied to a file.
    static const zvcore::UTF16String& GetLastAppliedRackPresetName();

    /// The process-wide favorite edit mode (a favorite's rack is being edited).
    static bool GetIsFavoriteEditMode();
    static void SetIsFavoriteEditMode(bool on);
    /// Set by the user interface: shows the effects rack again (a rack edit while a favorite is
    /// edited). Main thread.
    static std::function<void()> mSwitchToEffectRackFunc;

    ~AudioHvCompRack() override;

private:
    explicit AudioHvCompRack(const zvcore::UTF16String& name);

    struct Slot {
        SlotInfo info;
        bool powered = true;
    };
    /// The components the rack renders, in order; null after the last.
    using Chain = std::array<const AudioHvComp*, kSlotCount>;

    Chain RenderedChain() const;
    bool SlotRenders(unsigned slot) const;
    /// Tells the holder when the rendered chain is not `before` any more.
    void ChangedFrom(const Chain& before) const;
    void Changed() const;
    void Hold(const SlotInfo& info);
    void LetGo(const SlotInfo& info);
    void ComponentChanged(const AudioHvComp* component, int change) const;
    bool InRack(const AudioHvComp* component) const;
    /// Tells the signal of the components of `before` that left and those of the slots that came.
    void TellAddedAndRemoved(const std::array<Slot, kSlotCount>& before, const void* sender = nullptr);

    zvcore::UTF16String name_;
    AudioFormat format_;
    mutable boost::intrusive_ptr<AudioEffectCompGroup> group_;
    bool preFader_ = false;
    zvaudiofilterhost::IAudioFilterHost* host_ = nullptr;
    bool bypass_ = false;
    bool selectionOnly_ = true;
    zvcore::UTF16String presetName_;
    bool dirty_ = false;
    std::array<Slot, kSlotCount> slots_;
    // Not owned: the holder empties the notice before it goes.
    const void* holder_ = nullptr;
    std::function<void()> notice_;
    // Made when the first listener connects.
    std::unique_ptr<EffectAddedOrRemovedSignal> effectAddedOrRemoved_;
    std::unique_ptr<SlotPowerChangedSignal> slotPowerChanged_;
    std::unique_ptr<SlotEffectAddedOrRemovedSignal> slotEffectAddedOrRemoved_;
    std::unique_ptr<RackOrderChangedSignal> rackOrderChanged_;
};

} // namespace hbe
