/*
 * Lets scripts read and change one audio effect. The object holds identifiers (document, track,
 * clip, and effect or slot) instead of the component, so an Initialize overload must run first and
 * the calls that need the component resolve it anew through FindEffectComponent. Parameter names
 * are turned into an index by GetParamIndex, and that index then serves reading, writing,
 * conversion and keyframes. Setters compare the state before and after a write and mark the
 * document as changed only on a difference. Conversion and parameter info take separate paths for
 * components that host a filter and for those that do not.
 */
#include "Scripting/Effects/EffectProxy.h"

#include <set>

#include "Document/Document.h"
#include "Preferences/PresetManager.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Effects/EffectPresetProxy.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvComp.h"
#include "hbe/scripting/KeyframeContainerProxy.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvaudiofilters/BoolParameterInfo.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectProxy);

namespace hsc::dom {

namespace {

using Text = zvcore::UTF16String;

// The keys of a parameter's record.
constexpr const char* kInfoName = "name";
constexpr const char* kInfoLabel = "label";
constexpr const char* kInfoUnit = "unit";
constexpr const char* kInfoExposed = "exposed";
constexpr const char* kInfoAutomatable = "automatable";
constexpr const char* kInfoMinimum = "minimum";
constexpr const char* kInfoMaximum = "maximum";

const char* const kParamInfoHelp =
    "Array of objects containing information about each parameter of the effect.Each object provides the following "
    "properties; name - paramater name; label - parameter title; unit - unit of the parameter values (not all effects "
    "provide this information); minimum - the lower bound of the arameter value range (not all effects provide this "
    "information); maximum - the upper bound of the parameter value range (not all effects provide this information)";

Text UnitText(zvaudiofilterhost::AudioFilterParameterInfoUnit unit)
{
    switch (unit) {
    case zvaudiofilterhost::kUnit_Hertz: return u"Hz";
    case zvaudiofilterhost::kUnit_Decibel: return u"db";
    case zvaudiofilterhost::kUnit_Boolean: return u"boolean";
    case zvaudiofilterhost::kUnit_Percent: return u"%";
    case zvaudiofilterhost::kUnit_Milliseconds: return u"ms";
    // Other units give an empty text, which GetParamInfo takes as its cue to test for a boolean
    // parameter.
    default: return Text();
    }
}

/// The effect of an effect-host component; null for another component or one waiting for its effect.
boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> FilterOf(const boost::intrusive_ptr<hbe::AudioComponent>& component)
{
    // A null component also casts to null, so the result of a failed lookup can be passed in
    // without a check of its own.
    const auto* host = dynamic_cast<const hbe::AudioHvComp*>(component.get());
    return host ? host->GetAudioFilter() : nullptr;
}

/// Every current value of the component, to tell whether a write changed any.
std::vector<float> ValuesOf(const hbe::AudioComponent& component)
{
    std::vector<float> values;
    // Without parameters the list stays empty, so two such snapshots compare equal and SetPreset
    // sees no change.
    if (const hbe::AudioParams* params = component.PeekAudioParams())
        for (unsigned i = 0; i < params->GetNumParams(); ++i)
            values.push_back(component.GetParam(int(i)));
    return values;
}

} // namespace

// The slot decides which lookup runs. Any slot other than -1 names a component slot and effectID
// is ignored; with slot 2, for example, ComponentSlot(2) is looked up. With -1 the effect is
// searched for by its ID. Callers have to expect null.
boost::intrusive_ptr<hbe::AudioComponent> FindEffectComponent(const zvcore::utility::Guid& documentID, int trackID,
                                                              const zvcore::utility::Guid& clipID,
                                                              const zvcore::utility::Guid& effectID, int slot)
{
    if (slot != -1)
        return utility::GetAudioComponentByID(hbe::ComponentSlot(uint32_t(slot)), documentID, trackID, clipID);
    return utility::GetRackEffect(effectID, documentID, trackID, clipID);
}

// Works from identifiers alone, so a keyframe object can call it after the EffectProxy that made
// it has gone. Null covers each step that fails: the waveform document, the effect, its parameters
// or the index.
std::shared_ptr<hvc::KeyframeContainer> GetEffectParamKeyframeContainer(const zvcore::utility::Guid& documentID,
                                                                        int trackID,
                                                                        const zvcore::utility::Guid& clipID,
                                                                        const zvcore::utility::Guid& effectID, int slot,
                                                                        unsigned index)
{
    // A waveform document that has gone leaves nothing to find, and raises nothing here.
    if (trackID == -1 && !utility::GetWaveDocument(documentID, false))
        return nullptr;
    const boost::intrusive_ptr<hbe::AudioComponent> component =
        FindEffectComponent(documentID, trackID, clipID, effectID, slot);
    const hbe::AudioParams* params = component ? component->PeekAudioParams() : nullptr;
    // The index was found by name at an earlier time and the effect may differ by now, so it is
    // checked against the present count. With 4 parameters, index 3 is the last one accepted.
    if (!params || index >= params->GetNumParams())
        return nullptr;
    return params->GetKeyframeContainer(int(index));
}

// Keeps the two store calls in the order both callers depend on: the presets of the ID are
// initialised, then the list is fetched. The list can be null, and both callers test for it.
boost::intrusive_ptr<zvaudiofilterhost::PresetList> LoadEffectPresetList(const zvcore::UTF16String& effectID)
{
    app::PresetManager& store = app::PresetManager::Get();
    store.InitializePresetsForID(effectID);
    return store.GetPresetsForID(effectID);
}

EffectProxy::EffectProxy() : HvScriptObject(GetClassname()) {}

EffectProxy::~EffectProxy() = default;

const char* EffectProxy::GetClassname() { return "Effect"; }

const char* EffectProxy::GetDescription() { return "An Effect represents an effect component."; }

void EffectProxy::DefineObject()
{
    using namespace zvscripting;
    using T = EffectProxy;
    definition::Items<T> items;
    const unsigned int change = kAccess_MainThreadChange;
    const unsigned int changeExcluded = kAccess_MainThreadChange | kItem_Excluded;
    const unsigned int script = kAccess_ScriptingThread;
    const unsigned int scriptExcluded = kAccess_ScriptingThread | kItem_Excluded;

    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Property("name", &T::GetName, change, "The name of this effect.");
    items.Property("componentID", &T::GetComponentID, change, "The component ID of the effect.");
    items.Property("bypass", PropertyType<bool>(), ParameterType<bool>(""), &T::GetBypass, &T::SetBypass, change,
                   "Effect bypass state");
    items.Property("parameterInfo", &T::GetParamInfo, change, kParamInfoHelp);
    items.Method("toNormalized", &T::ToNormalizedFromParamName, changeExcluded,
                 "Converts a physical parameter value to its normalized counterpart.", ParameterType<Text>("paramName"),
                 ParameterType<float>("physicalValue"));
    // The second parameter takes the normalised value; scripts know it by this name.
    items.Method("fromNormalized", &T::FromNormalizedFromParamName, changeExcluded,
                 "Converts a normalized parameter value to its physical counterpart.", ParameterType<Text>("paramName"),
                 ParameterType<float>("physicalValue"));
    items.Method("getParameter", &T::GetParamValue, change, "Return effect parameter value for parameter name",
                 ParameterType<Text>("paramName"));
    items.Method("setParameter", &T::SetParamValue, change, "Set parameter value.", ParameterType<Text>("paramName"),
                 ParameterType<float>("value"));
    // GetKeyframes makes a new object on each call and keeps no reference to it, hence the
    // transfer of ownership.
    items.Method("getKeyframes", PropertyType_TransferOwnership<ScriptObjectPtr>(KeyframeContainerProxy::GetClassname()),
                 &T::GetKeyframes, script, "Return effect keyframes for the given parameter",
                 ParameterType<Text>("paramName"));
    // Registered for the scripting thread because GetPresets crosses to the main thread itself for
    // the part that needs it.
    items.Property("presets", PropertyType_TransferOwnership<std::vector<ScriptObjectPtr>>(), &T::GetPresets,
                   scriptExcluded, "The factory presets of the effect.");
    // Registered for the main thread, so SetPreset can use the preset store directly where
    // GetPresets has to hop over.
    items.Method("setPreset", &T::SetPreset, changeExcluded, "Set the specified preset.",
                 ParameterType<ScriptObjectPtr>(EffectPresetProxy::GetClassname(), "preset"));
    items.Property("isOfflineEffect", &T::IsOfflineEffect, scriptExcluded,
                   "Whether the effect can be processed online or has to be processed offline.");
}

// The form for a rack without a track: EffectRackCollection uses it when its track ID is -1.
// Track, clip and slot keep the values they already have.
void EffectProxy::Initialize(const zvcore::utility::Guid& documentID, const zvcore::utility::Guid& effectID)
{
    documentID_ = documentID;
    effectID_ = effectID;
}

// The form for a track's rack, which EffectRackCollection uses when its clip ID is nil. The clip
// and slot members are left as they are.
void EffectProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& effectID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    effectID_ = effectID;
}

void EffectProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID, const zvcore::utility::Guid& clipID,
                             const zvcore::utility::Guid& effectID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    clipID_ = clipID;
    effectID_ = effectID;
}

// Addresses a component by slot instead of by effect ID. Once componentSlot_ is something other
// than -1, FindEffectComponent goes by the slot and no longer looks at effectID_.
void EffectProxy::Initialize(const zvcore::utility::Guid& documentID, int trackID, const hbe::ComponentSlot& slot)
{
    documentID_ = documentID;
    trackID_ = trackID;
    componentSlot_ = static_cast<int>(slot);
}

// Turns the stored identifiers into the live component. Callers that pass true can use the result
// at once, as a missing effect raises an invalid-object error; callers that pass false must deal
// with null themselves.
boost::intrusive_ptr<hbe::AudioComponent> EffectProxy::GetRackEffect(bool throwIfMissing) const
{
    boost::intrusive_ptr<hbe::AudioComponent> component =
        FindEffectComponent(documentID_, trackID_, clipID_, effectID_, componentSlot_);
    if (!component && throwIfMissing)
        ThrowInvalidObject(true);
    return component;
}

bool EffectProxy::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    // Compares addresses, not components. Two objects with the same identifiers are equal, but one
    // that reaches an effect by slot and one that reaches it by effect ID differ, even if both
    // lead to the same component.
    const auto* effect = dynamic_cast<const EffectProxy*>(other.get());
    return effect && effect->documentID_ == documentID_ && effect->trackID_ == trackID_ && effect->clipID_ == clipID_ &&
           effect->effectID_ == effectID_ && effect->componentSlot_ == componentSlot_;
}

void EffectProxy::MarkChanged() const
{
    // A document that is not found is passed over, since the change to the effect has already been
    // made by the time this runs.
    if (const boost::intrusive_ptr<app::Document> document = utility::GetDocument(documentID_, false))
        document->SetDocumentExplicitlyDirty();
}

zvcore::UTF16String EffectProxy::GetName() const { return GetRackEffect(true)->GetDisplayName(); }

zvcore::UTF16String EffectProxy::GetComponentID() const
{
    // A component that hosts no filter, or still waits for one, gives an empty ID; only a missing
    // component raises an error.
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = FilterOf(GetRackEffect(true));
    return filter ? filter->GetID() : zvcore::UTF16String();
}

bool EffectProxy::GetBypass() const { return GetRackEffect(true)->GetBypass(); }

bool EffectProxy::SetBypass(bool bypass)
{
    const boost::intrusive_ptr<hbe::AudioComponent> component = GetRackEffect(true);
    // Writing the state the effect already has counts as success but does not mark the document as
    // changed.
    if (component->GetBypass() == bypass)
        return true;
    component->SetBypass(bypass);
    MarkChanged();
    return true;
}

std::vector<zvscripting::ScriptObjectPtr> EffectProxy::GetPresets() const
{
    std::vector<zvscripting::ScriptObjectPtr> presets;
    // The ID is read here and then copied into the function that runs on the main thread, so that
    // function needs neither this object nor the filter. Without a filter there is no ID to look
    // up and the list stays empty.
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = FilterOf(GetRackEffect(true));
    if (!filter)
        return presets;
    const zvcore::UTF16String id = filter->GetID();
    // The store is the main thread's; the names are read there too, while the list is valid.
    const std::set<zvcore::UTF16String> names = CallFunctionOnUIThread<std::set<zvcore::UTF16String>>(
        [id] {
            // The set sorts the names and drops duplicates, so scripts see the presets in the
            // string type's order and not in the order of the store.
            std::set<zvcore::UTF16String> listed;
            if (const boost::intrusive_ptr<zvaudiofilterhost::PresetList> list = LoadEffectPresetList(id))
                list->GetPresetNames(listed);
            return listed;
        },
        kUIThreadTimeout);
    // A preset object the factory fails to make is left out of the result instead of being listed
    // as null.
    for (const zvcore::UTF16String& name : names)
        if (const boost::intrusive_ptr<EffectPresetProxy> preset = zvscripting::factory::CreateObject<EffectPresetProxy>()) {
            preset->Initialize(name);
            presets.push_back(preset);
        }
    return presets;
}

bool EffectProxy::SetPreset(zvscripting::ScriptObjectPtr preset)
{
    const boost::intrusive_ptr<hbe::AudioComponent> component = GetRackEffect(true);
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = FilterOf(component);
    const auto* named = dynamic_cast<const EffectPresetProxy*>(preset.get());
    // Two kinds of failure are kept apart: an effect without a filter or an argument that is not a
    // preset returns false, while a preset name that yields no data, or settings the filter
    // refuses, raise an invalid-parameter error below.
    if (!filter || !named)
        return false;
    // Initialised first: a list asked for bare would count as initialised and never get the
    // effect's factory presets.
    const boost::intrusive_ptr<zvaudiofilterhost::PresetList> list = LoadEffectPresetList(filter->GetID());
    const boost::intrusive_ptr<zvaudiofilterhost::PresetData> data = list ? list->GetPreset(named->GetName()) : nullptr;
    // Has to be taken before LoadSettings runs, as the old values cannot be read afterwards. If
    // the values are 0.5 and 1 both before and after, the preset altered nothing and the document
    // is not marked.
    const std::vector<float> before = ValuesOf(*component);
    // The test for data comes first because the second half dereferences it.
    if (!data || !filter->LoadSettings(*data))
        Throw(kException_InvalidParameter);
    if (ValuesOf(*component) != before)
        MarkChanged();
    return true;
}

bool EffectProxy::IsOfflineEffect() const
{
    // Asks without raising an error, so an effect that cannot be found answers true here, just as
    // a component that hosts no filter does.
    const boost::intrusive_ptr<hbe::AudioComponent> component = GetRackEffect(false);
    const auto* host = dynamic_cast<const hbe::AudioHvComp*>(component.get());
    if (!host)
        return true;
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = host->GetAudioFilter();
    // A host still waiting for its filter answers false.
    return filter && filter->IsOfflineProcess();
}

// Searches the parameters in index order for an exact match, so the first one wins if two share a
// name. The index is written only on success. A missing effect also gives false, which is why the
// callers that throw report an invalid parameter, not an invalid object, when the effect has gone.
bool EffectProxy::GetParamIndex(const zvcore::UTF16String& name, unsigned& index) const
{
    const boost::intrusive_ptr<hbe::AudioComponent> component = GetRackEffect(false);
    const boost::intrusive_ptr<hbe::AudioParams> params = component ? component->GetAudioParams() : nullptr;
    if (!params)
        return false;
    for (unsigned i = 0; i < params->GetNumParams(); ++i)
        if (params->GetParameterName(int(i)) == name) {
            index = i;
            return true;
        }
    return false;
}

// Hosted filters convert through their parameter info, other components through the parameter's
// normalizer. Where no converter is found the value comes back unchanged, so 440 stays 440 in both
// directions. Only a missing component raises an error.
float EffectProxy::Convert(int index, float value, bool toNormalized) const
{
    const boost::intrusive_ptr<hbe::AudioComponent> component = GetRackEffect(true);
    if (const auto* host = dynamic_cast<const hbe::AudioHvComp*>(component.get())) {
        // An index the effect lacks has no information, so no converter.
        const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = host->GetAudioFilter();
        const auto info = filter ? filter->GetParameterInfo(index) : nullptr;
        if (!info)
            return value;
        return toNormalized ? info->ToNormalized(value) : info->FromNormalized(value);
    }
    const hbe::AudioParams* params = component->PeekAudioParams();
    const hbe::AudioParam* param = params ? params->PeekAudioParam(index) : nullptr;
    const hbe::AudioParamNormalizer* normalizer = param ? param->GetNormalizer() : nullptr;
    if (!normalizer)
        return value;
    return toNormalized ? normalizer->Normalize(value) : normalizer->Denormalize(value);
}

float EffectProxy::ToNormalizedFromParamName(const zvcore::UTF16String& name, float value) const
{
    // An unknown name is an error, whereas a known parameter without a converter gets its value
    // back from Convert as it was.
    unsigned index = 0;
    if (!GetParamIndex(name, index))
        Throw(kException_InvalidParameter);
    return Convert(int(index), value, true);
}

float EffectProxy::FromNormalizedFromParamName(const zvcore::UTF16String& name, float value) const
{
    // The reverse of ToNormalizedFromParamName: value is the normalised number here, and passing
    // false to Convert selects the way back to the physical one.
    unsigned index = 0;
    if (!GetParamIndex(name, index))
        Throw(kException_InvalidParameter);
    return Convert(int(index), value, false);
}

float EffectProxy::GetParamValue(const zvcore::UTF16String& name) const
{
    // The name is resolved first and the component is then looked up again with errors on, so an
    // effect that disappears between the two steps raises an invalid-object error.
    unsigned index = 0;
    if (!GetParamIndex(name, index))
        Throw(kException_InvalidParameter);
    // Components keep plain values: what the user sees is what is held.
    return GetRackEffect(true)->GetParam(int(index));
}

float EffectProxy::SetParamValue(const zvcore::UTF16String& name, float value)
{
    unsigned index = 0;
    if (!GetParamIndex(name, index))
        Throw(kException_InvalidParameter);
    const boost::intrusive_ptr<hbe::AudioComponent> component = GetRackEffect(true);
    // Compared with the value held after the write, not with the argument. If a parameter is
    // limited to 1.0 and already stands there, asking for 2.0 leaves 1.0 in place and the document
    // is not marked.
    const float before = component->GetParam(int(index));
    component->SetParam(int(index), value);
    // The value held, which the component clamped (or took its default for NaN).
    const float held = component->GetParam(int(index));
    if (held != before)
        MarkChanged();
    // Scripts get back what the component kept, so they can tell from the result that their
    // argument was clamped.
    return held;
}

// Builds the records in index order and in one of two forms. A hosted filter supplies names,
// labels, units and, for some parameters, a range; other components supply no unit and no range. A
// host whose filter has not arrived gives an empty array, while a missing component raises an
// error.
std::vector<zvscripting::AnonObjectPtr> EffectProxy::GetParamInfo()
{
    std::vector<zvscripting::AnonObjectPtr> records;
    const boost::intrusive_ptr<hbe::AudioComponent> component = GetRackEffect(true);
    if (const auto* host = dynamic_cast<const hbe::AudioHvComp*>(component.get())) {
        const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = host->GetAudioFilter();
        if (!filter)
            return records;
        for (int i = 0; i < filter->GetParameterCount(); ++i) {
            const std::unique_ptr<zvaudiofilterhost::AudioFilterParameterInfo> info = filter->GetParameterInfo(i);
            // Skipped parameters leave no gap, so a position in the array is not a parameter
            // index. If parameter 1 has no information, the record of parameter 2 sits at position
            // 1. Scripts should go by the name, as the other methods do.
            if (!info)
                continue;
            Text unit = UnitText(info->GetUnit());
            // Decides whether the record gets bounds at all. Without a known range the two keys
            // are absent, so the zeros below do not reach scripts as if they were limits.
            bool ranged = false;
            double minimum = 0.0, maximum = 0.0;
            // The type is tested only when the filter gave no unit that UnitText knows. A boolean
            // parameter found this way gets the same unit text as kUnit_Boolean and the range 0 to
            // 1.
            if (unit.empty() && dynamic_cast<const zvaudiofilters::BoolParameterInfo*>(info.get())) {
                unit = u"boolean";
                minimum = 0.0;
                maximum = 1.0;
                ranged = true;
            }
            // Comes after the boolean case, so the bounds of an info object that matches both
            // types replace the 0 to 1 set above.
            if (const auto* generic = dynamic_cast<const zvaudiofilterhost::GenericParameterInfo*>(info.get())) {
                minimum = generic->GetLowerBound();
                maximum = generic->GetUpperBound();
                ranged = true;
            }
            zvscripting::AnonObjectPtr record(new zvscripting::AnonObject());
            zvcore::proplist::PropList& values = record->GetPropList();
            // The filter's names are UTF-8 and the record holds UTF-16. GetParamIndex compares
            // against the names of the component's own parameters, not against these.
            values.SetValue(kInfoName, zvcore::UTF8to16(info->GetName()));
            values.SetValue(kInfoLabel, zvcore::UTF8to16(info->GetLabel()));
            values.SetValue(kInfoUnit, unit);
            values.SetValue(kInfoExposed, info->IsExposed());
            values.SetValue(kInfoAutomatable, info->IsAutomatable());
            if (ranged) {
                // The bounds are worked out as double but stored as float, the type in which
                // scripts also pass and receive parameter values.
                values.SetValue(kInfoMinimum, float(minimum));
                values.SetValue(kInfoMaximum, float(maximum));
            }
            records.push_back(record);
        }
        return records;
    }
    const hbe::AudioParams* params = component->PeekAudioParams();
    // The null test sits in the loop condition, so a component without parameters falls through to
    // the empty array.
    for (unsigned i = 0; params && i < params->GetNumParams(); ++i) {
        const hbe::AudioParam* param = params->PeekAudioParam(int(i));
        if (!param)
            continue;
        zvscripting::AnonObjectPtr record(new zvscripting::AnonObject());
        zvcore::proplist::PropList& values = record->GetPropList();
        values.SetValue(kInfoName, param->GetName());
        // The name doubles as the label here, and the unit below is left empty but present, so
        // scripts find the same five keys as for a hosted filter.
        values.SetValue(kInfoLabel, param->GetName());
        values.SetValue(kInfoUnit, Text());
        values.SetValue(kInfoExposed, param->IsExposed());
        values.SetValue(kInfoAutomatable, param->CanAutomate());
        records.push_back(record);
    }
    return records;
}

// An unknown name or a missing effect raises no error here: the script still gets a keyframe
// object, but one that has not been initialised with a source.
zvscripting::ScriptObjectPtr EffectProxy::GetKeyframes(const zvcore::UTF16String& name) const
{
    const boost::intrusive_ptr<KeyframeContainerProxy> keyframes =
        zvscripting::factory::CreateObject<KeyframeContainerProxy>();
    unsigned index = 0;
    if (GetParamIndex(name, index) && keyframes) {
        // Copies of the identifiers, not this object: the keyframes follow the effect on their own.
        const zvcore::utility::Guid documentID = documentID_, clipID = clipID_, effectID = effectID_;
        const int trackID = trackID_, slot = componentSlot_;
        // The object receives a function and not a container, so the container is looked up
        // whenever the function is called. The parameter index is the one found now; the name is
        // not searched for again.
        keyframes->Initialize([=] {
            return GetEffectParamKeyframeContainer(documentID, trackID, clipID, effectID, slot, index);
        });
    }
    return keyframes;
}

} // namespace hsc::dom
