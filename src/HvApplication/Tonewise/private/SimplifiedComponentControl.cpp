/*
 * Drives one effect in a clip's rack from normalized panel values: it finds the effect by GUID,
 * creates and places it when it is switched on, translates values through parameter mappings, and
 * takes it out again. GetComponent is the common way in; it fills cachedComponent_ and, while
 * listening, makes the connections. Values set before the effect exists wait in storedValues_ and
 * are written when it is created. Rack, parameter and player signals come back through the On...
 * handlers, which update the cache and pass changes on through changed_. Mappings have to be set
 * before the connections are made, since each parameter connection comes from a mapping.
 */
#include "Tonewise/SimplifiedComponentControl.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Diagnostics/DebugDatabaseFlag.h"
#include "Multitrack/Document/DocumentActionHelper.h"
#include "Racks/EffectsRackEditor.h"
#include "Racks/MoveRackEffectAction.h"
#include "Racks/SetAudioComponentAction.h"
#include "Tonewise/ClipPrerender.h"
#include "Tonewise/TonewiseKeys.h"
#include "Transport/Transport.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioParams.h"
#include "hbe/Clip.h"
#include "tonewise/EffectOrderRegistry.h"
#include "tonewise/TonewiseConstants.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/debug/DebugDatabase.h"
#include "zvplayer/Player.h"
#include "zvplayer/PlayerSignals.h"
#include "zvundo/MultiAction.h"

namespace app::Tonewise {

namespace {

// Signed, so that slot arithmetic can run below zero and -1 can stand for no slot.
constexpr int kSlotCount = int(hbe::AudioHvCompRack::kSlotCount);
/// Read-back values and mappings agree within this much.
constexpr float kReadTolerance = 0.01f;

bool Switch(const char* name)
{
    return GetDebugDatabaseFlag(zvcore::debug::DebugDatabase::Instance(), name, true);
}

bool HoldsEffect(const hbe::AudioHvCompRack& rack, int slot) { return rack.GetSlotHvComp(unsigned(slot)) != nullptr; }

// Gives -1 when the component has no filter, the value FindInsertSlot treats as having no place in
// the order.
int OrderOf(const hbe::AudioHvComp& component)
{
    const auto filter = component.GetAudioFilter();
    return filter ? tonewise::EffectOrderRegistry::GetEffectOrderNumber(filter->GetID()) : -1;
}

// Rack changes made here follow from a panel value and must not appear as undo steps of their own.
// The action runs on the active document.
void RunWithoutUndo(const boost::intrusive_ptr<zvundo::Action>& action)
{
    action->SetActionType(tonewise::kActionType_SetSectionModelParam);
    DocumentActionHelper::ExecuteActionOnActiveDocumentWithoutUndo(action);
}

boost::intrusive_ptr<zvundo::MultiAction> NewMultiAction()
{
    boost::intrusive_ptr<zvundo::MultiAction> multi = new zvundo::MultiAction(zvcore::UTF16String());
    return multi;
}

} // namespace

SimplifiedComponentControl::SimplifiedComponentControl(zvcore::UTF16String componentID,
                                                       boost::intrusive_ptr<hbe::AudioClip> clip,
                                                       const zvcore::utility::Guid& componentGuid, int enableParamID)
    : enableParamID_(enableParamID), clip_(std::move(clip)), componentID_(std::move(componentID)),
      componentGuid_(componentGuid)
{
}

SimplifiedComponentControl::~SimplifiedComponentControl()
{
    DropParameterAndPlayerConnections();
    rackEffectConnection_.disconnect();
    rackPowerConnection_.disconnect();
}

zvcore::utility::Guid SimplifiedComponentControl::GetComponentGuid() const
{
    // While an effect is cached its own GUID is the answer; otherwise it is the one recorded for
    // the clip.
    return cachedComponent_ ? cachedComponent_->GetGuid() : componentGuid_;
}

void SimplifiedComponentControl::SetComponentGuid(const zvcore::utility::Guid& guid)
{
    if (guid != componentGuid_)
        componentGuid_ = guid;
}

void SimplifiedComponentControl::SetListening(bool listening)
{
    if (listening == listening_)
        return;
    // Set before connecting, because GetComponent makes connections only while this flag is true.
    listening_ = listening;
    if (!listening) {
        rackEffectConnection_.disconnect();
        return;
    }
    // The rack may have changed while nobody listened, so the effect is looked up afresh by GUID.
    cachedComponent_.reset();
    ConnectToComponent();
    ConnectToRack();
}

void SimplifiedComponentControl::SetParameterMappings(int paramID, const std::vector<tonewise::ParameterMapping>& mappings)
{
    mappings_[paramID] = mappings;
}

void SimplifiedComponentControl::ClearParameterMappings()
{
    mappings_.clear();
    // The parameter connections were made from the mappings just cleared, so they go too.
    // ConnectToComponent does nothing while old ones remain.
    DropParameterAndPlayerConnections();
}

boost::signals2::connection SimplifiedComponentControl::RegisterForChanges(const ChangedSignal::slot_type& slot)
{
    return changed_.connect(slot, boost::signals2::at_back);
}

// ---- the effect in the rack

boost::intrusive_ptr<hbe::AudioHvComp> SimplifiedComponentControl::FindComponent(int& slot) const
{
    // Set first, so that a failed search leaves -1 with the caller. A nil GUID is refused below,
    // as it stands for no recorded effect and must not match one.
    slot = -1;
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip_ ? clip_->GetAudioHvCompRack() : nullptr;
    if (componentGuid_.IsNil() || !rack)
        return nullptr;
    for (int s = 0; s < kSlotCount; ++s)
        if (const auto component = rack->GetSlotHvComp(unsigned(s)); component && component->GetGuid() == componentGuid_) {
            slot = s;
            return component;
        }
    return nullptr;
}

// Returns the cached effect, or else searches the rack, and creates one only when asked to.
// ConnectToComponent calls back into this method; that ends because the cache is filled by then
// and the first test returns.
boost::intrusive_ptr<hbe::AudioHvComp> SimplifiedComponentControl::GetComponent(bool create)
{
    if (cachedComponent_)
        return cachedComponent_;
    int slot = -1;
    cachedComponent_ = FindComponent(slot);
    if (!cachedComponent_ && create)
        cachedComponent_ = CreateComponent();
    if (cachedComponent_ && listening_) {
        ConnectToComponent();
        ConnectToRack();
    }
    return cachedComponent_;
}

// Order matters here: close the gaps, pick a slot, insert, settle the GUID, fill the cache, then
// replay the stored values. The replay goes through GetComponent, which would not yet find the
// effect without the cache. A null result leaves storedValues_ intact for a later try.
boost::intrusive_ptr<hbe::AudioHvComp> SimplifiedComponentControl::CreateComponent()
{
    if (!clip_)
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip_->GetOrCreateAudioHvCompRack();
    hbe::AudioHvCompRack::SlotInfo info =
        hbe::AudioHvCompRack::CreateSlotInfo(componentID_, clip_->GetAudioFormat(), false);
    if (!info.component)
        return nullptr; // an effect the effects host does not make
    // The slot's power is the slot's own; the new effect's slot is switched on as it goes in.
    info.ordered = true;
    info.component->SetBypass(false);
    const int order = tonewise::EffectOrderRegistry::GetEffectOrderNumber(componentID_);
    // Gaps are closed first, so that FindInsertSlot works on effects that sit side by side from
    // slot 0.
    CompactRack(rack);
    const int slot = FindInsertSlot(rack, order);
    if (slot < 0)
        return nullptr; // the rack is full: values stay stored
    RunWithoutUndo(new SetAudioComponentAction(zvcore::UTF16String(), rack, info, unsigned(slot), true));
    // The action gives no result here, so the slot itself is checked before the effect is taken as
    // inserted.
    if (rack->GetSlotHvComp(unsigned(slot)) != info.component)
        return nullptr;
    if (cpuIntensive_ && Switch(kSwitchTriggerPrerenderForExpensiveEffects))
        UpdateClipPrerenderCount(clip_, true);
    // The effect keeps the identity recorded for the clip; a first effect gives the clip its own.
    if (componentGuid_.IsNil())
        componentGuid_ = info.component->GetGuid();
    else
        info.component->SetGuid(componentGuid_);
    cachedComponent_ = info.component;
    // Copied, because SetParamNormalized writes to storedValues_ while this loop runs.
    const std::map<int, float> stored = storedValues_;
    for (const auto& [id, value] : stored)
        SetParamNormalized(id, value);
    return cachedComponent_;
}

// Moves the effects up over empty slots and keeps their order. With A, empty, B, empty, C, the
// effect B goes from slot 2 to 1 and C from slot 4 to 2. Going upwards means that each target has
// been vacated by the time its move runs. The moves are collected first and run as one action.
void SimplifiedComponentControl::CompactRack(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack) const
{
    const boost::intrusive_ptr<zvundo::MultiAction> moves = NewMultiAction();
    int empty = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!HoldsEffect(*rack, slot))
            ++empty;
        else if (empty > 0)
            moves->AddAction(new MoveRackEffectAction(zvcore::UTF16String(), rack, unsigned(slot), slot - empty, true));
    }
    if (!moves->empty())
        RunWithoutUndo(moves);
}

// Picks the slot after the last ordered effect that may come before the new one, and makes room
// there if needed. With orders 1, 3, 5 and a new order of 4, the loop stops at 5 with candidate 2;
// the effect in slot 2 moves to slot 3 and 2 is returned. An equal order places the new effect
// after the existing one. Returns -1 when there is no room.
int SimplifiedComponentControl::FindInsertSlot(const boost::intrusive_ptr<hbe::AudioHvCompRack>& rack, int order) const
{
    int candidate = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const hbe::AudioHvCompRack::SlotInfo info = rack->GetSlotInfo(unsigned(slot));
        // Effects not marked as ordered don't advance the candidate, so the new effect may land in
        // front of them.
        if (!info.component || !info.ordered)
            continue;
        const int theirs = OrderOf(*info.component);
        // An effect with no known order, -1, does not stop the search; the new one goes behind it.
        if (theirs != -1 && theirs > order)
            break;
        candidate = slot + 1;
    }
    if (candidate >= kSlotCount)
        return -1;
    // An effect at the candidate, ordered or not, moves down: putting the new one in its slot
    // would take it out of the rack.
    if (!HoldsEffect(*rack, candidate))
        return candidate;
    int free = candidate + 1;
    while (free < kSlotCount && HoldsEffect(*rack, free))
        ++free;
    if (free >= kSlotCount)
        return -1;
    const boost::intrusive_ptr<zvundo::MultiAction> shifts = NewMultiAction();
    // Runs from the last effect back to the candidate, so that each move goes into a slot that is
    // already empty. The other direction would put an effect onto its neighbour.
    for (int slot = free - 1; slot >= candidate; --slot)
        shifts->AddAction(new MoveRackEffectAction(zvcore::UTF16String(), rack, unsigned(slot), slot + 1, true));
    RunWithoutUndo(shifts);
    return candidate;
}

void SimplifiedComponentControl::RemoveComponent()
{
    // This local pointer keeps the effect alive to the end of the method, even when the removal
    // handler clears the cache meanwhile.
    const boost::intrusive_ptr<hbe::AudioHvComp> component = GetComponent(false);
    if (!component)
        return;
    // Dropped before the rack changes, so that the effect's parameters and the player's stop
    // signal no longer call into this control.
    DropParameterAndPlayerConnections();
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip_->GetAudioHvCompRack();
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = component->GetAudioFilter();
    const int slot = rack ? rack->GetSlotForComponent(filter.get()) : -1;
    const boost::intrusive_ptr<zvundo::Action> action =
        slot >= 0 ? EffectsRackEditor(rack).CreateRemoveAudioComponentAction(unsigned(slot)) : nullptr;
    // A listening control counts down when it hears the effect leave.
    if (!listening_ && cpuIntensive_)
        UpdateClipPrerenderCount(clip_, false);
    if (action) {
        RunWithoutUndo(action);
        if (filter && !filter->IsSuspended())
            filter->Suspend();
        // The removal leaves a gap; closing it keeps the remaining effects side by side.
        CompactRack(rack);
    }
    cachedComponent_.reset();
}

// An effect that is missing counts as disabled, as does one whose slot has no power. This can fill
// the cache and, while listening, make connections.
bool SimplifiedComponentControl::IsEnabled()
{
    const bool hadCached = cachedComponent_ != nullptr;
    const boost::intrusive_ptr<hbe::AudioHvComp> component = GetComponent(false);
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip_ ? clip_->GetAudioHvCompRack() : nullptr;
    if (!component || !rack)
        return false;
    const int slot = rack->GetSlotForComponent(component->GetAudioFilter().get());
    if (slot >= 0)
        return rack->IsSlotPowered(unsigned(slot));
    if (!hadCached)
        return false;
    // The cache outlived the effect: look again by GUID.
    cachedComponent_.reset();
    // Runs at most once more: the cache is now empty, so hadCached is false in the second call and
    // it can't get here again.
    return IsEnabled();
}

// Switching on creates the effect if needed. Switching off either removes it or just cuts its
// slot's power, which leaves its settings in the rack.
void SimplifiedComponentControl::SetEnabled(bool enable, bool removeWhenDisabled)
{
    if (enable == IsEnabled())
        return;
    const boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    // During playback the effect is not removed by this rule but loses its power; OnPlayerStopped
    // can then take it out once the player stops. Without a player, removal is left to
    // removeWhenDisabled.
    const bool removeNow = Switch(kSwitchRemoveDisabledComponentsOnStopPlayback) && player && !player->IsPlaying();
    if (!enable && (removeWhenDisabled || removeNow)) {
        RemoveComponent();
        return;
    }
    const boost::intrusive_ptr<hbe::AudioHvComp> component = GetComponent(enable);
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip_ ? clip_->GetAudioHvCompRack() : nullptr;
    if (!component || !rack)
        return;
    if (const int slot = rack->GetSlotForComponent(component->GetAudioFilter().get()); slot >= 0)
        rack->SetSlotPower(unsigned(slot), enable);
}

// ---- values

void SimplifiedComponentControl::SetParamNormalized(int paramID, float normalized)
{
    notificationsSuppressed_ = true;
    // Stored even when there is no effect yet, so that CreateComponent can write it later and
    // SetModifierValue can apply it again.
    storedValues_[paramID] = normalized;
    // Has to come before the blockers are made: this call may add parameter connections, and those
    // must be blocked too, or the control would report its own writes as changes from outside.
    const boost::intrusive_ptr<hbe::AudioHvComp> component = GetComponent(false);
    for (const auto& connection : parameterConnections_)
        blockers_.emplace_back(connection);
    bool wrote = false;
    const auto it = mappings_.find(paramID);
    if (component && it != mappings_.end())
        for (const tonewise::ParameterMapping& mapping : it->second) {
            const int index = int(mapping.GetComponentParamIndex());
            const float target = mapping.FromNormalized(normalized);
            // Equal values are not written, so setting the same value again does not make the
            // clip's pre-render dirty.
            if (component->GetParam(index) != target) {
                component->SetParam(index, target);
                wrote = true;
            }
        }
    // What the clip's track rendered ahead no longer holds, also while the slot is off.
    if (wrote && clip_->GetAudioHvCompRack())
        clip_->SetPreRenderDirty(true);
    notificationsSuppressed_ = false;
    blockers_.clear();
}

// Works back from the effect's parameters to one panel value on which the mappings agree. Returns
// 0 with the value, 1 when there is no effect, 2 when a reading is invalid or contradictory, and 3
// when no mapping settles the value. Readings of 0.50 and 0.505 agree within the tolerance and
// give 0.50; 0.50 and 0.60 give status 2 and -1.
int SimplifiedComponentControl::GetParamNormalized(int paramID, float& normalized)
{
    normalized = -1.0f;
    const boost::intrusive_ptr<hbe::AudioHvComp> component = GetComponent(false);
    if (!component)
        return 1;
    int status = 3;
    float result = -1.0f;
    // The physical values read so far, with the mapping that read each.
    std::vector<std::pair<float, const tonewise::ParameterMapping*>> read;
    const auto it = mappings_.find(paramID);
    const auto fail = [&normalized] {
        normalized = -1.0f;
        return 2;
    };
    if (it != mappings_.end())
        for (const tonewise::ParameterMapping& mapping : it->second) {
            const float physical = component->GetParam(int(mapping.GetComponentParamIndex()));
            bool valid = false, undetermined = true, conflicting = false;
            const float value = mapping.ToNormalized(physical, valid, undetermined, conflicting);
            if (!valid) {
                // An invalid reading hands back what was settled before it, or -1 if nothing was,
                // unlike fail(), which resets the value to -1.
                normalized = result;
                return 2;
            }
            // Written as negated comparisons so that a NaN fails as well; it would slip through a
            // plain test for below or above the range.
            if (!(value > -kReadTolerance) || !(value < 1.0f + kReadTolerance))
                return fail();
            if (!undetermined) {
                status = 0;
                // The starting value of -1 lies below this limit, so the test means that an
                // earlier mapping has already settled the value.
                if (result >= -kReadTolerance) {
                    if (std::fabs(value - result) > kReadTolerance)
                        return fail();
                } else {
                    // The first settled value must also explain the readings that settled nothing:
                    // each earlier mapping, run forwards on it, has to give back the physical
                    // value read there.
                    for (const auto& [earlier, earlierMapping] : read)
                        if (std::fabs(earlierMapping->FromNormalized(value) - earlier) > kReadTolerance)
                            return fail();
                    result = value;
                }
            } else if (conflicting && result >= -kReadTolerance) {
                return fail();
            }
            // Keeping the address is sound because mappings_ is not changed during this loop.
            read.emplace_back(physical, &mapping);
        }
    normalized = result;
    return status;
}

// Gives the new modifier value to the mappings that depend on it, then, if apply is set, writes
// the stored values of the affected parameters again, since the same panel value now maps to other
// effect values. A parameter with no stored value is left alone.
void SimplifiedComponentControl::SetModifierValue(int modifierParamID, float value, bool apply)
{
    std::vector<int> changed;
    for (auto& [paramID, mappings] : mappings_)
        for (tonewise::ParameterMapping& mapping : mappings) {
            if (!mapping.HasModifierFunction() || mapping.GetModifier().GetParamID() != modifierParamID ||
                mapping.GetModifierValue() == value)
                continue;
            mapping.SetModifierValue(value);
            // A parameter can have several mappings with the same modifier; listing its ID once
            // avoids writing its value repeatedly.
            if (std::find(changed.begin(), changed.end(), paramID) == changed.end())
                changed.push_back(paramID);
        }
    if (!apply)
        return;
    for (int paramID : changed)
        if (const auto stored = storedValues_.find(paramID); stored != storedValues_.end())
            SetParamNormalized(paramID, stored->second);
}

// ---- listening

void SimplifiedComponentControl::ConnectToComponent()
{
    if (!parameterConnections_.empty())
        return;
    const boost::intrusive_ptr<hbe::AudioHvComp> component = GetComponent(false);
    // Finding the effect may have connected already.
    if (!component || !parameterConnections_.empty())
        return;
    if (Switch(kSwitchRemoveDisabledComponentsOnStopPlayback)) {
        playerChangedConnection_.disconnect();
        playerChangedConnection_ = Transport::Get().ConnectPlayerChanged(
            [this](const boost::intrusive_ptr<zvplayer::Player>& player, bool) { OnPlayerChanged(player); });
        // The signal reports later players, so the current one is hooked up by hand.
        OnPlayerChanged(Transport::Get().GetPlayer());
    }
    const boost::intrusive_ptr<hbe::AudioParams> params = component->GetAudioParams();
    for (const auto& [paramID, mappings] : mappings_)
        for (const tonewise::ParameterMapping& mapping : mappings) {
            const unsigned index = mapping.GetComponentParamIndex();
            // A copy for the lambda to capture, because a structured binding can't be captured in
            // C++17.
            const int id = paramID;
            parameterConnections_.push_back(component->ConnectParameterChanged(
                index, [this, id](unsigned changed, float value) { OnParameterChanged(id, changed, value); }));
            // The panel sets these values; keyframes would play over them.
            if (params)
                params->SetAutomation(int(index), false);
        }
}

void SimplifiedComponentControl::ConnectToRack()
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip_ ? clip_->GetAudioHvCompRack() : nullptr;
    if (!rack)
        return;
    rackEffectConnection_.disconnect();
    rackEffectConnection_ = rack->ConnectEffectAddedOrRemoved(
        [this](const boost::intrusive_ptr<hbe::AudioHvComp>& component, bool added) {
            OnEffectAddedOrRemoved(component, added);
        });
    rackPowerConnection_ = rack->ConnectSlotPowerChanged([this](unsigned slot, bool power) { OnSlotPowerChanged(slot, power); });
}

void SimplifiedComponentControl::DropParameterAndPlayerConnections()
{
    for (auto& connection : parameterConnections_)
        connection.disconnect();
    parameterConnections_.clear();
    // The blockers refer to connections that are now gone, so both lists are emptied together.
    blockers_.clear();
    playerChangedConnection_.disconnect();
    playerStoppedConnection_.disconnect();
}

// An enable change is sent with the first argument true and no parameter index. Listeners have to
// ask IsEnabled for the new state, as the -1 carries none.
void SimplifiedComponentControl::EmitEnableChange()
{
    if (!notificationsSuppressed_)
        changed_(true, enableParamID_, kNoComponentParam, -1.0f);
}

void SimplifiedComponentControl::OnParameterChanged(int paramID, unsigned index, float value)
{
    if (!notificationsSuppressed_)
        changed_(false, paramID, index, value);
}

void SimplifiedComponentControl::OnSlotPowerChanged(unsigned slot, bool)
{
    int found = -1;
    // Searches the rack instead of using GetComponent, so that a power change neither fills the
    // cache nor makes connections. Changes of other slots are ignored.
    if (FindComponent(found) && found == int(slot))
        EmitEnableChange();
}

void SimplifiedComponentControl::OnEffectAddedOrRemoved(const boost::intrusive_ptr<hbe::AudioHvComp>& component,
                                                        bool added)
{
    if (!component)
        return;
    if (added) {
        // Lets the control pick up its effect when it returns, for example through undo; while
        // listening, this also renews the parameter and power connections.
        if (GetComponent(false) == component)
            EmitEnableChange();
        return;
    }
    // Compared by GUID and not with the cache, which may be empty when the effect leaves.
    if (component->GetGuid() != componentGuid_)
        return;
    // Cleared before the change is sent, so that a listener that calls IsEnabled does not meet the
    // removed effect in the cache.
    cachedComponent_.reset();
    DropParameterAndPlayerConnections();
    if (cpuIntensive_)
        UpdateClipPrerenderCount(clip_, false);
    // The effect connection stays, so that the effect coming back (undo) is heard.
    rackPowerConnection_.disconnect();
    EmitEnableChange();
}

void SimplifiedComponentControl::OnPlayerChanged(const boost::intrusive_ptr<zvplayer::Player>& player)
{
    if (!player)
        return;
    // The stop signal belongs to one player, so the old connection is dropped before the new
    // player's is made; otherwise a stop of the former player would still be acted on.
    playerStoppedConnection_.disconnect();
    playerStoppedConnection_ =
        player->GetStoppedSignal().connect([this](const boost::intrusive_ptr<zvplayer::Player>&) { OnPlayerStopped(); });
}

void SimplifiedComponentControl::OnPlayerStopped()
{
    // Takes out an effect that was switched off during playback and had been left in the rack
    // without power.
    if (!IsEnabled() && Switch(kSwitchRemoveDisabledComponentsOnStopPlayback))
        RemoveComponent();
}

} // namespace app::Tonewise
