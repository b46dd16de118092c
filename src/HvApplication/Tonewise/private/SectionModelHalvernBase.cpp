/*
 * Presents one section of one clip as a table of parameters, normalized towards callers and
 * physical in the clip's properties. An ID is resolved in a fixed order: section flag, component
 * flag, component value, modifier; the bindings added after construction decide which applies. A
 * value write updates the clip and the bound control with signals held back, then reports through
 * NotifyParamChanged. Outside changes arrive through the clip's property signal while the model is
 * active, and from the controls when listening was requested. Whether a report is sent or kept
 * depends on signalingSuspended_, with pendingChanges_ and pendingAll_ holding what was kept.
 */
#include "Tonewise/SectionModelHalvernBase.h"

#include <algorithm>
#include <cmath>

#include "Diagnostics/DebugDatabaseFlag.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/SimplifiedComponentControl.h"
#include "Tonewise/SectionModelHelpers.h"
#include "Tonewise/TonewiseKeys.h"
#include "hbe/Clip.h"
#include "hbe/PropertyList.h"
#include "tonewise/ModelUtils.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/TonewiseConstants.h"
#include "zvcore/debug/DebugDatabase.h"

namespace app::Tonewise {

namespace {

/// Writes within this part of the stored value change nothing.
constexpr float kWriteTolerance = 0.001f;

// Halves go upwards for either sign: 2.5 becomes 3 and -2.5 becomes -2.
float RoundToWhole(float value) { return std::floor(value + 0.5f); }

} // namespace

SectionModelHalvernBase::SectionModelHalvernBase(std::string adjustmentsMode, boost::intrusive_ptr<hbe::Clip> clip,
                                                 std::string sectionKey, int enableParamId,
                                                 std::vector<tonewise::ParamDefinition> params,
                                                 bool listenToComponents)
    : clip_(std::move(clip)), enableParamId_(enableParamId), sectionKey_(std::move(sectionKey)),
      listenToComponents_(listenToComponents), adjustmentsMode_(std::move(adjustmentsMode)),
      paramDefinitions_(std::move(params))
{
}

// The callbacks registered on the controls capture this, and the controls are reference counted
// and can outlive the model, so the connections are cut here.
SectionModelHalvernBase::~SectionModelHalvernBase()
{
    for (boost::signals2::connection& connection : componentConnections_)
        connection.disconnect();
}

int SectionModelHalvernBase::GetNumParams() const { return int(paramDefinitions_.size()); }

// An ID is an index into the definition table. One outside it yields a default-constructed
// definition, so callers can ask for a default value or the read-only flag without checking the
// range first.
tonewise::ParamDefinition SectionModelHalvernBase::GetParamDefinition(int id) const
{
    static const tonewise::ParamDefinition invalid;
    return id >= 0 && id < GetNumParams() ? paramDefinitions_[size_t(id)] : invalid;
}

bool SectionModelHalvernBase::GetSectionDefinition(tonewise::SectionDefinition&) const { return false; }

// Integer parameters are rounded after the conversion, so a converted 2.6 comes out as 3. An ID
// outside the table returns false and leaves the output untouched, which callers rely on when they
// preset it.
bool SectionModelHalvernBase::ToPhysical(int id, float normalized, float& physical) const
{
    if (id < 0 || id >= GetNumParams())
        return false;
    const tonewise::ParamDefinition& d = paramDefinitions_[size_t(id)];
    const float value = tonewise::modelutils::ToPhysical(d.GetMinValue(), d.GetMaxValue(), normalized);
    physical = d.IsInteger() ? RoundToWhole(value) : value;
    return true;
}

// Rounds before converting, the mirror of ToPhysical: a physical 2.6 for an integer parameter is
// normalized as 3, so the result stands for a whole step.
bool SectionModelHalvernBase::ToNormalized(int id, float physical, float& normalized) const
{
    if (id < 0 || id >= GetNumParams())
        return false;
    const tonewise::ParamDefinition& d = paramDefinitions_[size_t(id)];
    normalized = tonewise::modelutils::ToNormalized(d.GetMinValue(), d.GetMaxValue(),
                                                    d.IsInteger() ? RoundToWhole(physical) : physical);
    return true;
}

int SectionModelHalvernBase::GetParamNormalized(int id, float& normalized) const
{
    if (id == enableParamId_) {
        bool on = true;
        const int result = GetSectionEnabled(on);
        // With no flag on the clip, the definition's default decides, and 0.5 or more means on.
        if (result == tonewise::kResult_ValueNotRetrievable)
            on = GetParamDefinition(id).GetDefaultValue() >= 0.5f;
        else if (result != tonewise::kResult_NoError)
            return result;
        ToNormalized(id, on ? 1.0f : 0.0f, normalized);
        return tonewise::kResult_NoError;
    }
    if (IsComponentEnableParam(id)) {
        const ComponentBinding* binding = FirstBindingNaming(id);
        // A component the section never switched reads as its definition's default, as the
        // section's own flag does: the panel's action needs a value to put back on undo.
        bool stored = GetParamDefinition(id).GetDefaultValue() >= 0.5f;
        GetClipProperty(clip_, MakeNestedPath(sectionKey_, binding->controlKey, kEnabledKey), stored);
        // Both must hold. A component whose stored flag is true still reads as off while its
        // control is disabled, which is the state a switched-off section asks for.
        const bool on = stored && binding->control->IsEnabled();
        ToNormalized(id, on ? 1.0f : 0.0f, normalized);
        return tonewise::kResult_NoError;
    }
    if (IsComponentValueParam(id)) {
        float physical = 0.0f;
        bool fromStore = false;
        const int result = ReadComponentParamValue(*FirstBindingNaming(id), physical, fromStore);
        // An inconsistent answer still comes with a physical value, read from the clip, so it is
        // converted too; the code is passed on for the caller to tell the two cases apart.
        if (result == tonewise::kResult_NoError || result == tonewise::kResult_ValueInconsistent)
            ToNormalized(id, physical, normalized);
        return result;
    }
    for (const ModifierBinding& binding : modifierBindings_)
        if (binding.paramId == id) {
            // Modifier values are read from the clip, not from a control. The first matching
            // binding supplies the control key, the same one SetParamNormalized writes under, so a
            // read finds what was written.
            float physical = 0.0f;
            ReadStoredParamValue(binding.controlKey, id, physical);
            ToNormalized(id, physical, normalized);
            return tonewise::kResult_NoError;
        }
    return tonewise::kResult_ParamNotRecognized;
}

int SectionModelHalvernBase::SetParamNormalized(int id, float normalized)
{
    // An ID outside the table is not one of the section's parameters; a read-only one is shown,
    // never set.
    if (id < 0 || id >= GetNumParams())
        return tonewise::kResult_ParamNotRecognized;
    if (paramDefinitions_[size_t(id)].IsReadOnly())
        return tonewise::kResult_ReadOnly;
    if (id == enableParamId_) {
        float physical = 0.0f;
        ToPhysical(id, normalized, physical);
        // Exactly 0.5 counts as off. For an integer flag the rounding in ToPhysical has already
        // settled the value, so a converted 0.5 arrives here as 1 and switches on.
        SetSectionEnabled(physical > 0.5f);
        return tonewise::kResult_NoError;
    }
    const auto names = [id](const ComponentBinding& b) { return b.valueParamId == id || b.enableParamId == id; };
    if (IsComponentEnableParam(id)) {
        float physical = 0.0f;
        ToPhysical(id, normalized, physical);
        // Gathers copies, since switching can call back into the model. Modifiers are matched by
        // the control's enable parameter, because a modifier binding does not carry that ID
        // itself.
        std::vector<ComponentBinding> bindings;
        std::vector<ModifierBinding> modifiers;
        for (const ComponentBinding& b : componentBindings_)
            if (names(b))
                bindings.push_back(b);
        for (const ModifierBinding& m : modifierBindings_)
            if (m.control && m.control->GetEnableParamID() == id)
                modifiers.push_back(m);
        SetComponentEnabled(physical > 0.5f, bindings, modifiers);
        return tonewise::kResult_NoError;
    }
    if (IsComponentValueParam(id)) {
        float physical = 0.0f;
        ToPhysical(id, normalized, physical);
        // Copied: a write may be heard back while the list is walked.
        const std::vector<ComponentBinding> bindings = componentBindings_;
        for (const ComponentBinding& b : bindings)
            if (names(b))
                WriteComponentParamValue(b, physical);
        return tonewise::kResult_NoError;
    }
    std::vector<ModifierBinding> modifiers;
    for (const ModifierBinding& m : modifierBindings_)
        if (m.paramId == id)
            modifiers.push_back(m);
    if (!modifiers.empty()) {
        float physical = 0.0f;
        ToPhysical(id, normalized, physical);
        // Stored once, under the first binding's key, and then given to every control that depends
        // on it. The controls receive the value even if the store was skipped as nearly equal.
        WriteStoredParamValue(modifiers.front().controlKey, id, physical);
        for (const ModifierBinding& m : modifiers)
            m.control->SetModifierValue(id, normalized, true);
        return tonewise::kResult_NoError;
    }
    return tonewise::kResult_ParamNotRecognized;
}

int SectionModelHalvernBase::SetParamsNormalized(const std::map<int, float>& values)
{
    const bool wasSuspended = signalingSuspended_;
    signalingSuspended_ = true;
    int result = tonewise::kResult_NoError;
    // Runs in ascending ID order and stops at the first failure, keeping what was already written.
    // If 1 is writable, 4 read-only and 6 writable, then 1 is set, 6 is not tried and the result
    // is kResult_ReadOnly.
    for (const auto& [id, value] : values)
        if ((result = SetParamNormalized(id, value)) != tonewise::kResult_NoError)
            break;
    signalingSuspended_ = wasSuspended;
    // The batch is reported as one whole-model change, even after a failure, since some values may
    // have been written. Inside an outer suspension it is only noted, for ResumeSignaling to send.
    if (!wasSuspended)
        modelChanged_(-1, -1.0f);
    else
        pendingAll_ = true;
    return result;
}

boost::signals2::connection SectionModelHalvernBase::RegisterForModelChanges(const ModelChangedSignal::slot_type& slot)
{
    return modelChanged_.connect(slot);
}

// The clip's property changes are heard only while the model is active and has a clip. The
// controls' listening state follows the same switch, so inactive models do not react to edits made
// elsewhere.
void SectionModelHalvernBase::SetActive(bool active)
{
    active_ = active;
    if (!active || !clip_)
        clipPropertyConnection_.disconnect();
    else
        clipPropertyConnection_ = clip_->GetClipPropertyChangedSignal().connect(
            [this](const boost::intrusive_ptr<hbe::Clip>& clip, const zvcore::utility::ImmutableString& key,
                   const std::set<std::string>& paths) { OnClipPropertyChanged(clip, key.str(), paths); });
    for (const ComponentBinding& binding : componentBindings_)
        if (binding.control)
            binding.control->SetListening(active);
}

// Ends a suspension and sends or drops what was collected. A pending whole-model change replaces
// the single ones, because listeners have to read everything again anyway.
void SectionModelHalvernBase::ResumeSignaling(bool emitPending)
{
    signalingSuspended_ = false;
    // The pending state is taken over and reset before any signal goes out, so a listener that
    // suspends signaling or changes a parameter starts from an empty record and does not alter the
    // map being walked.
    std::map<int, float> pending = std::move(pendingChanges_);
    const bool all = pendingAll_;
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
    pendingChanges_.clear();
    pendingAll_ = false;
    if (!emitPending)
        return;
    if (all) {
        modelChanged_(-1, -1.0f);
        return;
    }
    for (const auto& [id, value] : pending)
        modelChanged_(id, value);
}

int SectionModelHalvernBase::SetSectionEnabled(bool enabled)
{
    bool current = true;
    // A missing flag does not count as equal to the requested state. On a clip with nothing
    // stored, enabling therefore continues and writes the flag, although the section already reads
    // as on.
    if (GetSectionEnabled(current) == tonewise::kResult_NoError && current == enabled)
        return tonewise::kResult_NoError;
    std::vector<ComponentBinding> distinct;
    // One control can serve several parameters; without this step it would be switched once for
    // each of them.
    GetDistinctComponentBindings(distinct);
    const bool remove = RemoveComponentsWhenSectionDisabled();
    for (const ComponentBinding& binding : distinct) {
        bool componentOn = false;
        // Components without a stored flag are left alone. The stored flags themselves are only
        // read, so turning the section off and on again restores each component's state: one
        // stored as true comes back on, one stored as false stays off.
        if (GetClipProperty(clip_, MakeNestedPath(sectionKey_, binding.controlKey, kEnabledKey), componentOn))
            ApplyComponentEnabled(clip_, binding, enabled, componentOn, remove);
    }
    // Heard back through the clip: an active model tells of a whole-section change.
    if (GetSectionEnabled(current) != tonewise::kResult_NoError || current != enabled)
        SetClipProperty(clip_, MakeNestedPath(sectionKey_, kEnabledKey), enabled);
    return tonewise::kResult_NoError;
}

// A missing flag gives true together with kResult_ValueNotRetrievable, so callers that ignore the
// code treat the section as on, while others can fall back to the default.
int SectionModelHalvernBase::GetSectionEnabled(bool& enabled) const
{
    enabled = true;
    bool stored = true;
    if (!GetClipProperty(clip_, MakeNestedPath(sectionKey_, kEnabledKey), stored))
        return tonewise::kResult_ValueNotRetrievable;
    enabled = stored;
    return tonewise::kResult_NoError;
}

std::string SectionModelHalvernBase::GetParamValuePath(const std::string& sectionKey, const std::string& controlKey,
                                                       int paramId) const
{
    return MakeNestedPath(sectionKey, controlKey, IntToString(paramId), kValueKey);
}

void SectionModelHalvernBase::OnClipPropertyChanged(const boost::intrusive_ptr<hbe::Clip>&, const std::string& rootKey,
                                                    const std::set<std::string>& changedPaths)
{
    // The signal covers the clip's other properties too; only the basic adjustments hold section
    // data.
    if (rootKey != tonewise::kBasicAdjustmentsProperty.str())
        return;
    bool sectionTouched = false, uuidTouched = false;
    for (const std::string& path : changedPaths) {
        sectionTouched = sectionTouched || PathStartsWith(path, sectionKey_);
        uuidTouched = uuidTouched || PathEndsWith(path, kUUIDKey);
    }
    // A changed UUID path means the clip now names another component for that control, as an
    // outside edit can cause. The control takes it over before listeners are notified, so values
    // they read back come through the right component.
    if (uuidTouched)
        for (const ComponentBinding& binding : componentBindings_)
            if (changedPaths.count(MakeComponentUuidPath(sectionKey_, binding.controlKey)))
                binding.control->SetComponentGuid(ReadComponentUuidProperty(clip_, sectionKey_, binding.controlKey));
    // However many paths changed, listeners hear one whole-section change. The ID -1 marks it, and
    // the value sent with it carries no parameter's state.
    if (sectionTouched)
        NotifyParamChanged(-1, 0.0f);
}

// While suspended, only the latest value per ID is kept: 0.2 and then 0.5 for ID 3 leaves 0.5.
// Once a whole-model change is pending, single ones are no longer recorded.
void SectionModelHalvernBase::NotifyParamChanged(int id, float value)
{
    if (!signalingSuspended_) {
        modelChanged_(id, value);
        return;
    }
    if (id == -1)
        pendingAll_ = true;
    else if (!pendingAll_)
        pendingChanges_[id] = value;
}

// Does not fail: a parameter with no entry on the clip reads as its definition's default, so the
// return code needs no check.
int SectionModelHalvernBase::ReadStoredParamValue(const std::string& controlKey, int id, float& physical) const
{
    if (!GetClipProperty(clip_, GetParamValuePath(sectionKey_, controlKey, id), physical))
        physical = GetParamDefinition(id).GetDefaultValue();
    return tonewise::kResult_NoError;
}

void SectionModelHalvernBase::WriteStoredParamValue(const std::string& controlKey, int id, float physical)
{
    // A parameter with no entry compares as its default, so writing the default to it stores
    // nothing and sends no signal.
    float current = 0.0f;
    ReadStoredParamValue(controlKey, id, current);
    if (IsNearlyEqual(current, physical, kWriteTolerance))
        return;
    float normalized = 0.0f;
    ToNormalized(id, physical, normalized);
    // Its own write is not heard back as a change from elsewhere.
    const bool wasSuspended = signalingSuspended_;
    signalingSuspended_ = true;
    {
        // The suspenders end with this block, while the model's own signaling is still off, so
        // anything the clip sends at that moment is not passed on as a separate change.
        const boost::intrusive_ptr<hbe::PropertyList> list = clip_->GetPropertyList();
        hbe::PropertyListSignalSuspender outer(list, true, tonewise::kBasicAdjustmentsProperty, std::string());
        hbe::PropertyListSignalSuspender inner(list, true, tonewise::kBasicAdjustmentsProperty, std::string());
        SetClipProperty(clip_, GetParamValuePath(sectionKey_, controlKey, id), physical);
    }
    // Restored to the earlier state and not simply to false, so a write inside SetParamsNormalized
    // stays silent. It must come before the notification, or a single write would only be recorded
    // and not sent.
    signalingSuspended_ = wasSuspended;
    NotifyParamChanged(id, normalized);
}

// --- parameters bound to panel controls

bool SectionModelHalvernBase::RemoveComponentWhenDisabled()
{
    return GetDebugDatabaseFlag(zvcore::debug::DebugDatabase::Instance(), kSwitchRemoveComponentWhenDisabled, false);
}

bool SectionModelHalvernBase::RemoveComponentsWhenSectionDisabled()
{
    return GetDebugDatabaseFlag(zvcore::debug::DebugDatabase::Instance(), kSwitchRemoveComponentsWhenSectionDisabled,
                                false);
}

// Matches an ID used either as value or as enable parameter, in the order the bindings were added.
// The pointer refers into componentBindings_ and becomes invalid when a binding is added.
const SectionModelHalvernBase::ComponentBinding* SectionModelHalvernBase::FirstBindingNaming(int id) const
{
    for (const ComponentBinding& binding : componentBindings_)
        if (binding.valueParamId == id || binding.enableParamId == id)
            return &binding;
    return nullptr;
}

// True only if a binding was found, so callers may dereference FirstBindingNaming(id) after a true
// answer. The value test below gives the same guarantee.
bool SectionModelHalvernBase::IsComponentEnableParam(const int& id) const
{
    const ComponentBinding* binding = FirstBindingNaming(id);
    return binding && binding->enableParamId == id;
}

bool SectionModelHalvernBase::IsComponentValueParam(const int& id) const
{
    const ComponentBinding* binding = FirstBindingNaming(id);
    return binding && binding->valueParamId == id;
}

void SectionModelHalvernBase::AddComponentBinding(const ControlPtr& control, const std::string& controlKey,
                                                  const int& paramId)
{
    ComponentBinding binding{control, controlKey, paramId, control ? control->GetEnableParamID() : -1};
    // Determined before the new binding is appended. A control bound to several parameters is thus
    // listened to once; a connection per binding would report each of its changes several times.
    const bool known = std::any_of(componentBindings_.begin(), componentBindings_.end(),
                                   [&control](const ComponentBinding& b) { return b.control == control; });
    if (listenToComponents_ && control && !known)
        componentConnections_.push_back(control->RegisterForChanges(
            [this](bool enableChanged, int id, unsigned, float) { OnComponentChanged(enableChanged, unsigned(id)); }));
    componentBindings_.push_back(binding);
    // Brings the new control in line with the clip, or with the default when nothing is stored.
    // Read-only parameters are not pushed, as they are shown and not set.
    float physical = 0.0f, normalized = 0.0f;
    ReadStoredParamValue(controlKey, paramId, physical);
    ToNormalized(paramId, physical, normalized);
    if (control && !GetParamDefinition(paramId).IsReadOnly())
        control->StoreParamValue(paramId, normalized);
}

void SectionModelHalvernBase::AddModifierBinding(const std::string& controlKey, const int& paramId,
                                                 const ControlPtr& control)
{
    // Several mappings of one control may name the same modifier, and one binding is enough for
    // them. Different controls with the same modifier each keep their own, so that all of them are
    // updated.
    for (const ModifierBinding& m : modifierBindings_)
        if (m.paramId == paramId && m.control == control)
            return;
    modifierBindings_.push_back({paramId, controlKey, control});
    float physical = 0.0f, normalized = 0.0f;
    ReadStoredParamValue(controlKey, paramId, physical);
    ToNormalized(paramId, physical, normalized);
    if (control)
        control->SetModifierValue(paramId, normalized, false);
}

// Asks the control first. On answers 1, 2 and 3 the clip's stored value is used instead: 2 is
// reported as inconsistent, and 3 sets fromStore so that a writer knows the control did not supply
// the value. For other answers the control's normalized value is converted.
int SectionModelHalvernBase::ReadComponentParamValue(const ComponentBinding& binding, float& physical,
                                                     bool& fromStore) const
{
    fromStore = false;
    float normalized = -1.0f;
    const int answer = binding.control->GetParamNormalized(binding.valueParamId, normalized);
    if (answer == 1 || answer == 2 || answer == 3) {
        ReadStoredParamValue(binding.controlKey, binding.valueParamId, physical);
        if (answer == 2)
            return tonewise::kResult_ValueInconsistent;
        fromStore = answer == 3;
        return tonewise::kResult_NoError;
    }
    ToPhysical(binding.valueParamId, normalized, physical);
    return tonewise::kResult_NoError;
}

int SectionModelHalvernBase::WriteComponentParamValue(const ComponentBinding& binding, float physical)
{
    float current = 0.0f;
    bool fromStore = false;
    // A write is skipped only for a consistent value that is not marked as coming from the store.
    // With fromStore set, the clip may already match while the control still needs the value, so
    // the write goes ahead.
    if (ReadComponentParamValue(binding, current, fromStore) == tonewise::kResult_NoError && !fromStore &&
        IsNearlyEqual(current, physical, kWriteTolerance))
        return tonewise::kResult_NoError;
    float normalized = 0.0f;
    ToNormalized(binding.valueParamId, physical, normalized);
    const bool wasSuspended = signalingSuspended_;
    signalingSuspended_ = true;
    {
        const boost::intrusive_ptr<hbe::PropertyList> list = clip_->GetPropertyList();
        hbe::PropertyListSignalSuspender outer(list, true, tonewise::kBasicAdjustmentsProperty, std::string());
        hbe::PropertyListSignalSuspender inner(list, true, tonewise::kBasicAdjustmentsProperty, std::string());
        SetClipProperty(clip_, GetParamValuePath(sectionKey_, binding.controlKey, binding.valueParamId), physical);
        // Set while signaling is off, so a change callback from the control does not send its own
        // signal ahead of the single report below.
        binding.control->SetParamNormalized(binding.valueParamId, normalized);
    }
    signalingSuspended_ = wasSuspended;
    NotifyParamChanged(binding.valueParamId, normalized);
    return tonewise::kResult_NoError;
}

void SectionModelHalvernBase::SetComponentEnabled(bool enable, const std::vector<ComponentBinding>& componentBindings,
                                                  const std::vector<ModifierBinding>& modifierBindings)
{
    if (componentBindings.empty())
        return;
    // The stored flag is read and written under the first binding's key only, so the bindings
    // passed in must belong to one control key.
    const std::string& controlKey = componentBindings.front().controlKey;
    bool stored = false;
    if (GetClipProperty(clip_, MakeNestedPath(sectionKey_, controlKey, kEnabledKey), stored) && stored == enable)
        return;
    bool sectionOn = true;
    // With the section off, the component stays off but its flag is still stored. Enabling it then
    // calls SetEnabled(false) and records true, which SetSectionEnabled later reads to switch it
    // on.
    GetSectionEnabled(sectionOn);
    const bool remove = RemoveComponentWhenDisabled();
    for (const ComponentBinding& binding : componentBindings)
        ApplyComponentEnabled(clip_, binding, sectionOn, enable, remove);
    // Modifier values are sent again after the switch, so a control that has just been enabled
    // works with the clip's current ones.
    for (const ModifierBinding& m : modifierBindings) {
        float physical = 0.0f, normalized = 0.0f;
        ReadStoredParamValue(m.controlKey, m.paramId, physical);
        ToNormalized(m.paramId, physical, normalized);
        m.control->SetModifierValue(m.paramId, normalized, true);
    }
    // The flag is stored last, so whoever hears of the property change finds the control already
    // switched.
    WriteComponentEnabledProperty(clip_, sectionKey_, controlKey, enable);
}

void SectionModelHalvernBase::ApplyComponentEnabled(const boost::intrusive_ptr<hbe::Clip>& clip,
                                                    const ComponentBinding& binding, bool sectionOn, bool componentOn,
                                                    bool removeWhenDisabled)
{
    // The clip's rack and its component record change without a clip-property write: the
    // without-undo path must still hear that this clip was written, or no one marks its session.
    detail::NoteClipWritten(clip);
    binding.control->SetEnabled(sectionOn && componentOn, removeWhenDisabled);
    // With the section off, neither the stored UUID nor the parameter value is touched, so the
    // clip keeps what it needs for switching on again.
    if (!sectionOn)
        return;
    // Read after SetEnabled, so the clip records the component the control holds once switched. A
    // nil GUID is not written and the earlier entry remains.
    const zvcore::utility::Guid guid = binding.control->GetComponentGuid();
    if (!guid.IsNil()) {
        const boost::intrusive_ptr<hbe::PropertyList> list = clip->GetPropertyList();
        hbe::PropertyListSignalSuspender quiet(list, true, tonewise::kBasicAdjustmentsProperty, std::string());
        list->SetNestedProperty(tonewise::kBasicAdjustmentsProperty, MakeComponentUuidPath(sectionKey_, binding.controlKey),
                                guid.AsStdString());
    }
    // Only a value actually stored on the clip is pushed to the control; unlike
    // ReadStoredParamValue, this does not substitute the default.
    float physical = 0.0f, normalized = 0.0f;
    if (GetClipProperty(clip, GetParamValuePath(sectionKey_, binding.controlKey, binding.valueParamId), physical) &&
        ToNormalized(binding.valueParamId, physical, normalized))
        binding.control->SetParamNormalized(binding.valueParamId, normalized);
}

void SectionModelHalvernBase::OnComponentChanged(bool enableChanged, unsigned int paramId)
{
    const int id = int(paramId);
    if (enableChanged) {
        // The control's state is sent directly as 1 or 0, without consulting the clip's flag. An
        // ID that no binding names is dropped.
        if (const ComponentBinding* binding = FirstBindingNaming(id))
            NotifyParamChanged(id, binding->control->IsEnabled() ? 1.0f : 0.0f);
        return;
    }
    if (IsComponentValueParam(id)) {
        // Walks a copy, because listeners run inside the loop and may change the bindings.
        const std::vector<ComponentBinding> bindings = componentBindings_;
        for (const ComponentBinding& b : bindings)
            if (b.valueParamId == id || b.enableParamId == id) {
                float physical = 0.0f, normalized = 0.0f;
                bool fromStore = false;
                ReadComponentParamValue(b, physical, fromStore);
                ToNormalized(id, physical, normalized);
                NotifyParamChanged(id, normalized);
            }
        return;
    }
    float normalized = -1.0f;
    // For an ID outside the table the conversion fails and listeners receive the preset -1.
    ToNormalized(id, -1.0f, normalized);
    NotifyParamChanged(id, normalized);
}

// Keeps the first binding of each control, in binding order: control A bound to 4 and 5 and
// control B bound to 6 give A with 4 and B with 6. Results are appended, so the caller passes an
// empty list.
void SectionModelHalvernBase::GetDistinctComponentBindings(std::vector<ComponentBinding>& out) const
{
    std::vector<SimplifiedComponentControl*> seen;
    for (const ComponentBinding& binding : componentBindings_) {
        if (std::find(seen.begin(), seen.end(), binding.control.get()) != seen.end())
            continue;
        seen.push_back(binding.control.get());
        out.push_back(binding);
    }
}

} // namespace app::Tonewise
