/*
 * Keeps a fixed row of effect slots, works out which of them take part in rendering, and tells its
 * holder and listeners when that or the contents change. Most edits follow one path: note the
 * rendered chain and the slots, change slots_, release and hold component notices, call
 * ChangedFrom, then send the signals. The holder's notice concerns the rendered result, while the
 * signals concern the contents, so one can occur without the other. Settings are saved per filled
 * slot and loaded all or nothing.
 */
#include "hbe/AudioHvCompRack.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/PresetData.h"

namespace hbe {

namespace {

// The layout of the settings: 2 names effects in slots; 1 (slots always empty) is still read.
constexpr int32_t kSettingsVersion = 2;

// One flag for the whole process, shared by all racks; atomic so that threads may read and set it
// without a lock.
std::atomic<bool> gFavoriteEditMode{false};

// The slot a key of "Slots" names: its index written plainly ("0" to "15"), else -1.
int SlotOfKey(const std::string& key)
{
    // Refusing a leading zero gives each slot a single spelling, so "7" and "07" can't both name
    // slot 7. "10" passes, and "16" is turned away by the range test at the end.
    if (key.empty() || key.size() > 2 || (key.size() == 2 && key[0] == '0'))
        return -1;
    int slot = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return -1;
        slot = slot * 10 + (c - '0');
    }
    return slot < int(AudioHvCompRack::kSlotCount) ? slot : -1;
}

// A new effect as a slot's entry describes it; null for an unknown effect or a damaged entry.
boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> EffectOfEntry(const zvcore::proplist::PropList& entry)
{
    zvcore::UTF16String id;
    if (!entry.GetValue("ID", id))
        return nullptr;
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> effect = zvaudiofilterhost::utility::CreateAudioFilter(id);
    // An entry without "Parameters" is valid and yields the effect with its defaults.
    if (!effect || !entry.HasProperty("Parameters"))
        return effect;
    const zvcore::proplist::PropList* parameters = entry.GetSubList("Parameters");
    // The property exists but is not a list, so the entry counts as damaged.
    if (!parameters)
        return nullptr;
    for (const auto& p : effect->GetDescriptor().GetParameters()) {
        if (!parameters->HasProperty(p.name))
            continue; // an effect of a later version may have more: the rest keep their defaults
        double value = 0.0;
        if (!parameters->GetValue(p.name, value) || !std::isfinite(value))
            return nullptr;
        effect->SetParameter(p.name, value);
    }
    return effect;
}

} // namespace

boost::intrusive_ptr<AudioHvCompRack> AudioHvCompRack::Create(const zvcore::UTF16String& name)
{
    return new AudioHvCompRack(name);
}

AudioHvCompRack::AudioHvCompRack(const zvcore::UTF16String& name) : name_(name) {}

boost::intrusive_ptr<AudioEffectCompGroup> AudioHvCompRack::GetEffectCompGroup() const
{
    // Made on first request with the rack's current format. Clone copies a group only if one
    // exists; otherwise the copy makes its own when asked.
    if (!group_) {
        group_ = AudioEffectCompGroup::Create();
        group_->SetWaveFormat(format_);
    }
    return group_;
}

AudioHvCompRack::~AudioHvCompRack()
{
    // The components may outlive the rack (an undo step holds them).
    for (Slot& s : slots_)
        if (s.info.component)
            s.info.component->ReleaseChangeNotice(this);
}

void AudioHvCompRack::SetChangeNotice(const void* holder, std::function<void()> notice)
{
    holder_ = holder;
    notice_ = std::move(notice);
}

void AudioHvCompRack::ReleaseChangeNotice(const void* holder)
{
    // A release from a former holder is ignored, so it can't remove the notice a newer holder has
    // set.
    if (holder != holder_)
        return;
    holder_ = nullptr;
    notice_ = {};
}

boost::signals2::connection AudioHvCompRack::ConnectEffectAddedOrRemoved(const EffectAddedOrRemovedSignal::slot_type& slot)
{
    // The signal objects are created on first use; the code that sends them tests the pointer and
    // skips the work when nobody has asked.
    if (!effectAddedOrRemoved_)
        effectAddedOrRemoved_ = std::make_unique<EffectAddedOrRemovedSignal>();
    return effectAddedOrRemoved_->connect(slot);
}

boost::signals2::connection AudioHvCompRack::ConnectSlotPowerChanged(const SlotPowerChangedSignal::slot_type& slot)
{
    if (!slotPowerChanged_)
        slotPowerChanged_ = std::make_unique<SlotPowerChangedSignal>();
    return slotPowerChanged_->connect(slot);
}

AudioHvCompRack::SlotEffectAddedOrRemovedSignal& AudioHvCompRack::GetSlotEffectAddedOrRemovedSignal()
{
    if (!slotEffectAddedOrRemoved_)
        slotEffectAddedOrRemoved_ = std::make_unique<SlotEffectAddedOrRemovedSignal>();
    return *slotEffectAddedOrRemoved_;
}

AudioHvCompRack::RackOrderChangedSignal& AudioHvCompRack::GetRackOrderChangedSignal()
{
    if (!rackOrderChanged_)
        rackOrderChanged_ = std::make_unique<RackOrderChangedSignal>();
    return *rackOrderChanged_;
}

bool AudioHvCompRack::InRack(const AudioHvComp* component) const
{
    for (const Slot& s : slots_)
        if (s.info.component.get() == component)
            return true;
    return false;
}

// Expects slots_ to hold the new state already and before the old one. With A in slots 0 and 3,
// emptying slot 3 sends no rack-wide removal, since A is still in the rack, but does send the slot
// signal for 3.
void AudioHvCompRack::TellAddedAndRemoved(const std::array<Slot, kSlotCount>& before, const void* sender)
{
    auto held = [](const std::array<Slot, kSlotCount>& slots, const AudioHvComp* component) {
        for (const Slot& s : slots)
            if (s.info.component.get() == component)
                return true;
        return false;
    };
    // Each component once, however many slots hold it.
    std::vector<boost::intrusive_ptr<AudioHvComp>> removed, added;
    // Both lists are complete before the first signal goes out, and they hold references, so a
    // listener that edits the rack can't disturb them or destroy a component in them.
    for (const Slot& s : before)
        if (s.info.component && !InRack(s.info.component.get()) &&
            std::find(removed.begin(), removed.end(), s.info.component) == removed.end())
            removed.push_back(s.info.component);
    for (const Slot& s : slots_)
        if (s.info.component && !held(before, s.info.component.get()) &&
            std::find(added.begin(), added.end(), s.info.component) == added.end())
            added.push_back(s.info.component);
    if (effectAddedOrRemoved_) {
        for (const auto& component : removed)
            (*effectAddedOrRemoved_)(component, false);
        for (const auto& component : added)
            (*effectAddedOrRemoved_)(component, true);
    }
    if (!slotEffectAddedOrRemoved_)
        return;
    // Then slot by slot: the signals' listeners may change the rack again, so from copies.
    for (unsigned slot = 0; slot < kSlotCount; ++slot) {
        const boost::intrusive_ptr<AudioHvComp> was = before[slot].info.component;
        const boost::intrusive_ptr<AudioHvComp> now = slots_[slot].info.component;
        if (was == now)
            continue;
        if (was)
            (*slotEffectAddedOrRemoved_)(slot, false, was, sender);
        if (now)
            (*slotEffectAddedOrRemoved_)(slot, true, now, sender);
    }
}

void AudioHvCompRack::Changed() const
{
    if (notice_)
        notice_();
}

bool AudioHvCompRack::SlotRenders(unsigned slot) const
{
    const Slot& s = slots_[slot];
    return !bypass_ && s.powered && s.info.component && !s.info.component->GetBypass();
}

// Lists the rendering components in slot order without gaps, with null in the rest. With A, an
// empty slot, an unpowered B and C, the result is A, C, null and so on. Moving an effect into an
// empty neighbouring slot therefore gives an equal chain.
AudioHvCompRack::Chain AudioHvCompRack::RenderedChain() const
{
    Chain chain{};
    size_t n = 0;
    for (unsigned slot = 0; slot < kSlotCount; ++slot)
        if (SlotRenders(slot))
            chain[n++] = slots_[slot].info.component.get();
    return chain;
}

// The caller must take before ahead of its edit. Chains compare by component pointer, so changes
// inside a component are not seen here and come through ComponentChanged instead.
void AudioHvCompRack::ChangedFrom(const Chain& before) const
{
    if (RenderedChain() != before)
        Changed();
}

void AudioHvCompRack::Hold(const SlotInfo& info)
{
    // The callback keeps plain pointers: a counted pointer to the component would make it keep
    // itself alive. The rack must therefore release the notice when a component leaves and when
    // the rack is destroyed.
    if (AudioHvComp* component = info.component.get())
        component->SetChangeNotice(this, [this, component](int change) { ComponentChanged(component, change); });
}

// Call this after slots_ has been updated. It searches the current slots, so an earlier call would
// still find the component and leave its notice in place.
void AudioHvCompRack::LetGo(const SlotInfo& info)
{
    if (!info.component)
        return;
    for (const Slot& s : slots_)
        if (s.info.component == info.component)
            return; // still in another slot
    info.component->ReleaseChangeNotice(this);
}

// A parameter edit or a filter swap leaves the component pointer unchanged, so comparing chains
// would miss it; the slots holding the component are examined instead.
void AudioHvCompRack::ComponentChanged(const AudioHvComp* component, int change) const
{
    // One component can sit in several slots: the change counts when any of them takes part.
    for (unsigned slot = 0; slot < kSlotCount; ++slot) {
        if (slots_[slot].info.component.get() != component)
            continue;
        // Its own bypass switches it in or out of the chain; a parameter counts while it renders.
        if (change == AudioComponent::kBypassChange ? !bypass_ && slots_[slot].powered : SlotRenders(slot)) {
            Changed();
            // One notice is enough, however many slots hold the component.
            return;
        }
    }
}

boost::intrusive_ptr<AudioHvCompRack> AudioHvCompRack::Clone() const
{
    // The holder's notice and the connected listeners stay with the original. A component sitting
    // in two slots becomes two separate components in the copy.
    boost::intrusive_ptr<AudioHvCompRack> copy(new AudioHvCompRack(name_));
    copy->format_ = format_;
    copy->group_ = group_ ? group_->Clone() : nullptr;
    copy->preFader_ = preFader_;
    copy->host_ = host_;
    copy->bypass_ = bypass_;
    copy->selectionOnly_ = selectionOnly_;
    copy->presetName_ = presetName_;
    copy->dirty_ = dirty_;
    for (unsigned i = 0; i < kSlotCount; ++i) {
        copy->slots_[i].powered = slots_[i].powered;
        if (const auto& component = slots_[i].info.component) {
            copy->slots_[i].info.component = component->Clone(); // with its automation and switch
            copy->slots_[i].info.ordered = slots_[i].info.ordered;
            copy->Hold(copy->slots_[i].info);
        }
    }
    return copy;
}

AudioHvCompRack::SlotInfo AudioHvCompRack::GetSlotInfo(unsigned slot) const
{
    return slot < kSlotCount ? slots_[slot].info : SlotInfo{};
}

void AudioHvCompRack::GetSlotInfos(std::map<unsigned, SlotInfo>& infos) const
{
    infos.clear();
    // Empty slots are included, so the map can be handed to SetSlotInfos to restore every slot's
    // info. Power is not part of it.
    for (unsigned slot = 0; slot < kSlotCount; ++slot)
        infos.emplace(slot, slots_[slot].info);
}

bool AudioHvCompRack::GetSlotInfoForIndex(unsigned slot, SlotInfo& info) const
{
    if (slot >= kSlotCount)
        return false;
    info = slots_[slot].info;
    return true;
}

void AudioHvCompRack::GetComponents(std::vector<boost::intrusive_ptr<AudioComponent>>& components) const
{
    components.clear();
    // A component in several slots is listed once for each of them.
    for (const auto& slot : slots_)
        if (slot.info.component)
            components.push_back(slot.info.component);
}

bool AudioHvCompRack::SetSlotInfo(unsigned slot, const SlotInfo& info, const void* sender)
{
    if (slot >= kSlotCount)
        return false;
    if (slots_[slot].info == info)
        return true;
    const Chain before = RenderedChain();
    // The copy keeps the old component alive until its removal has been signalled.
    const std::array<Slot, kSlotCount> was = slots_;
    const SlotInfo old = slots_[slot].info;
    slots_[slot].info = info;
    // If the new info has the same component and differs just in ordered, LetGo finds it still in
    // the slot and Hold merely renews the notice.
    LetGo(old);
    Hold(info);
    ChangedFrom(before);
    TellAddedAndRemoved(was, sender);
    return true;
}

void AudioHvCompRack::SetSlotInfos(const std::map<unsigned, SlotInfo>& infos, const void* sender)
{
    // Slots absent from the map are emptied, and keys beyond the last slot are ignored. Each slot
    // is a separate edit with its own notices: swapping A and B in slots 0 and 1 first makes the
    // rack B, B, so A is signalled as removed and then as added.
    for (unsigned slot = 0; slot < kSlotCount; ++slot) {
        const auto it = infos.find(slot);
        SetSlotInfo(slot, it == infos.end() ? SlotInfo{} : it->second, sender);
    }
}

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> AudioHvCompRack::GetSlotEffect(unsigned slot) const
{
    const SlotInfo info = GetSlotInfo(slot);
    return info.component ? info.component->GetAudioFilter() : nullptr;
}

// A slot number out of range reads as powered.
bool AudioHvCompRack::IsSlotPowered(unsigned slot) const { return slot < kSlotCount ? slots_[slot].powered : true; }

void AudioHvCompRack::SetSlotPower(unsigned slot, bool powered)
{
    if (slot >= kSlotCount || slots_[slot].powered == powered)
        return;
    const Chain before = RenderedChain();
    slots_[slot].powered = powered;
    // An empty slot's switch can't alter the chain, so the holder is not told, but the power
    // signal is still sent.
    ChangedFrom(before);
    if (slotPowerChanged_)
        (*slotPowerChanged_)(slot, powered);
}

void AudioHvCompRack::SetBypass(bool bypass)
{
    if (bypass == bypass_)
        return;
    const Chain before = RenderedChain();
    bypass_ = bypass;
    ChangedFrom(before);
}

bool AudioHvCompRack::RemoveSlotEffect(unsigned slot, const void*, bool)
{
    if (slot >= kSlotCount || !slots_[slot].info.component)
        return false;
    const Chain before = RenderedChain();
    const std::array<Slot, kSlotCount> was = slots_;
    const SlotInfo old = slots_[slot].info;
    // Only the info is cleared; the slot keeps its power switch.
    slots_[slot].info = {};
    LetGo(old);
    ChangedFrom(before);
    TellAddedAndRemoved(was);
    return true;
}

bool AudioHvCompRack::MoveEffect(unsigned source, int destination, bool move)
{
    if (source >= kSlotCount || !slots_[source].info.component || destination < 0 || destination >= int(kSlotCount))
        return false;
    const unsigned to = unsigned(destination);
    const Chain before = RenderedChain();
    if (move) {
        // The whole slot travels, power switch included. Moving 1 to 3 shifts slot 2 to 1 and slot
        // 3 to 2, then puts the saved slot in 3. The rack holds the same components afterwards, so
        // no notice needs setting or releasing and only the order signal follows.
        const Slot moved = slots_[source];
        if (source < to)
            for (unsigned i = source; i < to; ++i)
                slots_[i] = slots_[i + 1];
        else
            for (unsigned i = source; i > to; --i)
                slots_[i] = slots_[i - 1];
        slots_[to] = moved;
        ChangedFrom(before);
        if (rackOrderChanged_)
            (*rackOrderChanged_)();
        return true;
    }
    // A copy goes in before what is there, so nothing already in the rack is lost.
    if (slots_[kSlotCount - 1].info.component && to != kSlotCount - 1)
        return false;
    // Together with the test above, this means a copy needs the last slot empty whatever the
    // destination, because the shift overwrites that slot.
    if (to == kSlotCount - 1 && slots_[to].info.component)
        return false;
    const std::array<Slot, kSlotCount> was = slots_;
    // Cloned before the shift, which may move the source to another index. Copying slot 2 to slot
    // 1 pushes the original to slot 3.
    const boost::intrusive_ptr<AudioHvComp> copy = slots_[source].info.component->Clone();
    const bool ordered = slots_[source].info.ordered;
    for (unsigned i = kSlotCount - 1; i > to; --i)
        slots_[i] = slots_[i - 1];
    // The copy starts powered even if the source slot is off.
    slots_[to] = {{copy, ordered}, true};
    Hold(slots_[to].info);
    ChangedFrom(before);
    TellAddedAndRemoved(was);
    if (rackOrderChanged_)
        (*rackOrderChanged_)();
    return true;
}

void AudioHvCompRack::ClearRack()
{
    const Chain before = RenderedChain();
    const std::array<Slot, kSlotCount> old = slots_;
    // Cleared before the LetGo calls so that they find no remaining slot and release each
    // component. Assigning whole slots resets the power switches as well.
    slots_ = {};
    for (const Slot& s : old)
        LetGo(s.info);
    ChangedFrom(before);
    TellAddedAndRemoved(old);
}

unsigned AudioHvCompRack::GetNextFreeSlot(unsigned start) const
{
    // The search includes start itself; a start past the end gives kNoSlot.
    for (unsigned slot = start; slot < kSlotCount; ++slot)
        if (!slots_[slot].info.component)
            return slot;
    return kNoSlot;
}

unsigned AudioHvCompRack::GetSlotOfEffect(const zvaudiofilterhost::AudioFilter* effect) const
{
    // Testing effect in the loop condition keeps a null argument from matching a component that
    // has no filter.
    for (unsigned slot = 0; effect && slot < kSlotCount; ++slot)
        if (const auto& component = slots_[slot].info.component; component && component->GetAudioFilter().get() == effect)
            return slot;
    return kNoSlot;
}

int AudioHvCompRack::GetSlotForComponent(const zvaudiofilterhost::AudioFilter* effect) const
{
    const unsigned slot = GetSlotOfEffect(effect);
    return slot == kNoSlot ? -1 : int(slot);
}

AudioHvCompRack::SlotInfo AudioHvCompRack::CreateSlotInfo(const zvcore::UTF16String& id, const AudioFormat&, bool)
{
    // An id for which no filter can be created yields an info with a null component, which callers
    // must check for.
    return {AudioHvComp::Create(zvaudiofilterhost::utility::CreateAudioFilter(id))};
}

bool AudioHvCompRack::HasDefaultSettings() const
{
    // Stricter than Empty: the rack must also be switched on with every slot powered. The
    // selection setting and the names are not considered.
    if (bypass_)
        return false;
    for (const Slot& s : slots_)
        if (s.info.component || !s.powered)
            return false;
    return true;
}

bool AudioHvCompRack::Empty() const
{
    for (const Slot& s : slots_)
        if (s.info.component)
            return false;
    return true;
}

bool AudioHvCompRack::HasEffectsWithSideChain() const
{
    for (unsigned slot = 0; slot < kSlotCount; ++slot)
        if (const auto effect = GetSlotEffect(slot); effect && effect->HasSideChain())
            return true;
    return false;
}

int64_t AudioHvCompRack::GetLatency(int sampleRate) const
{
    // A rate of 0 or less means the rack's own format. Effects run in series, so latencies add up:
    // 64 and 128 samples give 192, or 64 once the second slot is switched off.
    const int rate = sampleRate > 0 ? sampleRate : format_.GetSampleRate();
    int64_t latency = 0;
    for (const AudioHvComp* component : RenderedChain())
        if (component)
            latency += component->GetLatency(rate);
    return latency;
}

void AudioHvCompRack::SetPresetNameAndDirtyState(const zvcore::UTF16String& name, bool dirty)
{
    presetName_ = name;
    dirty_ = dirty;
}

void AudioHvCompRack::SaveSettings(zvaudiofilterhost::PresetData& preset) const
{
    zvcore::proplist::PropList& list = preset.GetData();
    list.SetValue("RackVersion", kSettingsVersion);
    list.SetValue("Name", name_);
    list.SetValue("Bypass", bypass_);
    list.SetValue("ProcessSelectionOnly", selectionOnly_);
    zvcore::proplist::PropList* slots = list.NewSubList("Slots");
    for (unsigned i = 0; i < kSlotCount; ++i) {
        const auto& component = slots_[i].info.component;
        // Empty slots get no entry, so their power switch is not saved.
        if (!component)
            continue;
        zvcore::proplist::PropList* entry = slots->NewSubList(std::to_string(i));
        const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> effect = component->GetAudioFilter();
        entry->SetValue("ID", effect->GetID());
        entry->SetValue("Power", slots_[i].powered);
        zvaudiofilterhost::PresetData parameters(*entry->NewSubList("Parameters"));
        effect->SaveSettings(parameters);
    }
}

bool AudioHvCompRack::LoadSettings(const zvaudiofilterhost::PresetData& preset)
{
    const zvcore::proplist::PropList& list = preset.GetData();
    int32_t version = 0;
    // These values apply when the properties are absent; a property that is present but can't be
    // read as a bool makes the load fail.
    bool bypass = false, selectionOnly = true;
    if (!list.GetValue("RackVersion", version) || version < 1 || version > kSettingsVersion)
        return false;
    if (list.HasProperty("Bypass") && !list.GetValue("Bypass", bypass))
        return false;
    if (list.HasProperty("ProcessSelectionOnly") && !list.GetValue("ProcessSelectionOnly", selectionOnly))
        return false;
    // Entries are gathered here and the members stay untouched until all have been read, so any
    // false return leaves the rack as it was. Slots without an entry get the defaults of Slot.
    std::array<Slot, kSlotCount> slots{};
    if (list.HasProperty("Slots")) {
        const zvcore::proplist::PropList* entries = list.GetSubList("Slots");
        // Version 1 settings are accepted only with an empty slot list.
        if (!entries || (version == 1 && !entries->IsEmpty()))
            return false;
        std::vector<std::string> keys;
        entries->GetPropertyNames(keys);
        for (const std::string& key : keys) {
            const int slot = SlotOfKey(key);
            const zvcore::proplist::PropList* entry = slot >= 0 ? entries->GetSubList(key) : nullptr;
            if (!entry)
                return false;
            bool powered = true;
            if (entry->HasProperty("Power") && !entry->GetValue("Power", powered))
                return false;
            // A null from EffectOfEntry carries through Create, so one unknown or damaged effect
            // refuses the whole preset.
            boost::intrusive_ptr<AudioHvComp> component = AudioHvComp::Create(EffectOfEntry(*entry));
            if (!component)
                return false;
            slots[size_t(slot)] = {{component}, powered};
        }
    }
    const Chain before = RenderedChain();
    const std::array<Slot, kSlotCount> old = slots_;
    bypass_ = bypass;
    selectionOnly_ = selectionOnly;
    slots_ = slots;
    // The new slots are already in place, so LetGo releases the old components before Hold
    // attaches the new ones. The saved "Name" is not read, and name_ stays unchanged.
    for (const Slot& s : old)
        LetGo(s.info);
    for (const Slot& s : slots_)
        Hold(s.info);
    ChangedFrom(before);
    TellAddedAndRemoved(old);
    return true;
}

const zvcore::UTF16String& AudioHvCompRack::GetIDForPresets()
{
    // A function-local static is built once, on first use, so the returned reference stays valid
    // between calls.
    static const zvcore::UTF16String id = u"hv.EffectsRack";
    return id;
}

const zvcore::UTF16String& AudioHvCompRack::GetLastAppliedRackPresetName()
{
    static const zvcore::UTF16String name = u"(Last Applied Rack)";
    return name;
}

// Empty until something assigns it, and calling an empty std::function throws, so test it first.
std::function<void()> AudioHvCompRack::mSwitchToEffectRackFunc;

bool AudioHvCompRack::GetIsFavoriteEditMode() { return gFavoriteEditMode.load(); }
void AudioHvCompRack::SetIsFavoriteEditMode(bool on) { gFavoriteEditMode.store(on); }

} // namespace hbe
