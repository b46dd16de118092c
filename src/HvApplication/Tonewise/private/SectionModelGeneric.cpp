/*
 * Builds a section model from a section definition, turning the controls it lists into component
 * controls bound to one clip, while parameter reads and writes go to SectionModelHalvernBase.
 * GenericSectionFactory passes a per-clip creator to CreateSectionMultiModel, and that creator
 * ends in CreateSectionModel. There a creator registered for the definition's model ID takes
 * precedence; otherwise a generic model is constructed and its controls are added. The registry of
 * such creators is shared by all callers and guarded by its mutex. Static initialisation at the
 * end installs the factory, the clip-cloning observers and the preset migration.
 */
#include "Tonewise/SectionModelGeneric.h"

#include <mutex>

#include "Tonewise/SectionModelHelpers.h"
#include "Tonewise/SimplifiedComponentControl.h"
#include "Tonewise/TonewiseKeys.h"
#include "TonewiseRegistrations.h"
#include "hbe/Clip.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/PresetUtils.h"
#include "tonewise/SectionConfigs.h"

namespace app::Tonewise {

namespace {

struct SpecializedRegistry {
    std::mutex mutex;
    std::map<std::string, SectionModelGeneric::SpecializedCreator> creators;
};

// A function-local static is built on first use, so a registration made during another file's
// static initialisation finds the registry ready, whatever order the files are initialised in.
SpecializedRegistry& Specialized()
{
    static SpecializedRegistry registry;
    return registry;
}

} // namespace

// Leaves the model without controls; CreateComponentControls has to run afterwards, before
// component parameters can be resolved. The document argument is accepted but not used.
SectionModelGeneric::SectionModelGeneric(std::string adjustmentsMode, const ClipPtr& clip,
                                         const boost::intrusive_ptr<MultitrackDocument>&,
                                         const tonewise::SectionDefinition& definition, bool listenToComponents)
    : SectionModelHalvernBase(std::move(adjustmentsMode), clip, definition.GetSectionKey(),
                              definition.GetEnableParam().GetID(), definition.GetParamDefinitions(),
                              listenToComponents),
      definition_(definition)
{
}

SectionModelGeneric::~SectionModelGeneric() = default;

bool SectionModelGeneric::GetSectionDefinition(tonewise::SectionDefinition& out) const
{
    out = definition_;
    return true;
}

int SectionModelGeneric::SetParamNormalized(int id, float normalized)
{
    return SectionModelHalvernBase::SetParamNormalized(id, normalized);
}

int SectionModelGeneric::GetParamNormalized(int id, float& normalized) const
{
    return SectionModelHalvernBase::GetParamNormalized(id, normalized);
}

bool SectionModelGeneric::ToPhysical(int id, float normalized, float& physical) const
{
    return SectionModelHalvernBase::ToPhysical(id, normalized, physical);
}

bool SectionModelGeneric::ToNormalized(int id, float physical, float& normalized) const
{
    return SectionModelHalvernBase::ToNormalized(id, physical, normalized);
}

std::string SectionModelGeneric::GetName() const { return definition_.GetModelID(); }

// Meant to run once per model, since each run appends to controls_ and to the base's bindings.
// Definitions that name the same component ID share one control, which is then listed more than
// once; FindControl returns the first match, so its answer stays the same.
void SectionModelGeneric::CreateComponentControls()
{
    for (const tonewise::ControlDefinition& definition : definition_.GetControlDefinitions()) {
        const ControlPtr control = GetOrCreateControl(definition);
        if (definition.GetCPUIntensive())
            control->SetCPUIntensive(true);
        const tonewise::ControlDefinition::ParameterMap map = definition.GetParameterMap();
        for (const auto& [paramId, mappings] : map) {
            // The mappings go in before the binding, because AddComponentBinding immediately hands
            // the clip's stored value to the control.
            control->SetParameterMappings(paramId, mappings);
            AddComponentBinding(control, definition.GetControlKey(), paramId);
            // A mapping with a modifier function also depends on a second parameter. Binding that
            // parameter to this control is what lets a later write to it reach the control;
            // repeats of the same pair are dropped by AddModifierBinding.
            for (const tonewise::ParameterMapping& mapping : mappings)
                if (mapping.HasModifierFunction())
                    AddModifierBinding(definition.GetControlKey(), mapping.GetModifier().GetParamID(), control);
        }
        controls_.push_back(control);
    }
}

SectionModelHalvernBase::ControlPtr SectionModelGeneric::FindControl(const zvcore::UTF16String& componentID) const
{
    for (const ControlPtr& control : controls_)
        if (control->GetComponentID() == componentID)
            return control;
    return nullptr;
}

// A new control starts from the UUID stored on the clip for this section and control. It is not
// yet in controls_, so the caller must add it for later definitions to find it. A clip that is not
// an AudioClip gives the control a null clip pointer.
SectionModelHalvernBase::ControlPtr SectionModelGeneric::GetOrCreateControl(const tonewise::ControlDefinition& definition)
{
    if (ControlPtr found = FindControl(definition.GetComponentID()))
        return found;
    const zvcore::utility::Guid guid = ReadComponentUuidProperty(GetClip(), GetSectionKey(), definition.GetControlKey());
    return new SimplifiedComponentControl(definition.GetComponentID(),
                                          boost::intrusive_ptr<hbe::AudioClip>(dynamic_cast<hbe::AudioClip*>(GetClip().get())),
                                          guid, definition.GetEnableParamID());
}

SectionModelPtr SectionModelGeneric::CreateSectionModel(const std::string& adjustmentsMode, const ClipPtr& clip,
                                                        const boost::intrusive_ptr<MultitrackDocument>& document,
                                                        const tonewise::SectionDefinition& definition,
                                                        bool listenToComponents)
{
    // Copied out under the lock and called after the lock is released. A creator that itself
    // registers a creator or builds another section would otherwise lock the same non-recursive
    // mutex twice on one thread.
    SpecializedCreator creator;
    {
        SpecializedRegistry& registry = Specialized();
        std::lock_guard<std::mutex> lock(registry.mutex);
        const auto it = registry.creators.find(definition.GetModelID());
        if (it != registry.creators.end())
            creator = it->second;
    }
    // A specialized creator's result is returned as it is, without a call to
    // CreateComponentControls, so the creator must finish its own model, and a null from it does
    // not fall back to the generic one.
    if (creator)
        return creator(adjustmentsMode, clip, document, definition, listenToComponents);
    boost::intrusive_ptr<SectionModelGeneric> model =
        new SectionModelGeneric(adjustmentsMode, clip, document, definition, listenToComponents);
    model->CreateComponentControls();
    return model;
}

// A second registration for the same model ID replaces the first and affects only models created
// afterwards.
void SectionModelGeneric::RegisterSpecializedImplementation(const std::string& modelID, SpecializedCreator creator)
{
    SpecializedRegistry& registry = Specialized();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.creators[modelID] = std::move(creator);
}

// Gives null for a null clip and for a clip that is not an AudioSourceSequenceClip, as the cast
// fails in both cases.
SectionModelPtr CreateGenericSectionModelForClip(const std::string& adjustmentsMode,
                                                 const tonewise::SectionDefinition& definition,
                                                 const boost::intrusive_ptr<MultitrackDocument>& document,
                                                 const boost::intrusive_ptr<hbe::Clip>& clip, bool listenToComponents)
{
    auto* audio = dynamic_cast<hbe::AudioSourceSequenceClip*>(clip.get());
    if (!audio)
        return nullptr;
    return SectionModelGeneric::CreateSectionModel(adjustmentsMode, audio, document, definition, listenToComponents);
}

void GenericSectionFactory(const std::string& adjustmentsMode, const tonewise::SectionDefinition& definition,
                           const boost::intrusive_ptr<tonewise::SessionHandlerInterface>& handler,
                           const tonewise::ClipModelList& clipModels, bool listenToComponents, SectionModelPtr& result)
{
    // The definition and the flag are the factory's own; mode, document and clip come per clip.
    const tonewise::SectionDefinition own = definition;
    const SectionModelCreator creator = [own, listenToComponents](const std::string& mode,
                                                                 const tonewise::SectionDefinition&,
                                                                 const boost::intrusive_ptr<MultitrackDocument>& document,
                                                                 const boost::intrusive_ptr<hbe::Clip>& clip, bool) {
        return CreateGenericSectionModelForClip(mode, own, document, clip, listenToComponents);
    };
    CreateSectionMultiModel(adjustmentsMode, definition, handler, clipModels, listenToComponents, result, creator);
}

bool MigrateSoundEffectsPreset(const zvcore::proplist::PropList& preset, const zvcore::proplist::PropList& configuration,
                               std::vector<float>& values)
{
    // When the library's migration reports failure, the preset is still accepted, with the second
    // value set to zero: {0.4, 0.7} becomes {0.4, 0.0}, while a list with fewer than two values is
    // left alone. The function therefore returns true on both paths.
    if (tonewise::presetutils::MigratePresetControlBasedPreset(
            preset, configuration, tonewise::SectionSoundEffectsConfig::kConfig_ReverbPresets, 3, values))
        return true;
    if (values.size() >= 2)
        values[1] = 0.0f;
    return true;
}

// The generic sections: the library's fallback factory, each section's clip-cloning handlers and
// the sound-effects preset migration.
extern const bool kGenericSectionsRegistered = [] {
    // Runs during static initialisation, for its side effects; the resulting bool only gives them
    // a place to happen. A namespace-scope const has internal linkage by default, and extern makes
    // it visible to other files.
    tonewise::factory::SetGenericFactoryFunction(&GenericSectionFactory);
    for (const char* control : {kReduceNoiseKey, kReduceHumKey, kReduceRumbleKey, kReduceSibilanceKey})
        ObserveClipCloningFor(kRestorationSectionKey, control);
    ObserveClipCloningFor(kSoundEffectsSectionKey, kReverbKey);
    tonewise::ConfigurationManager::RegisterModelForPresetMigration("model_soundeffects", &MigrateSoundEffectsPreset);
    ObserveClipCloningFor(kStereoWidthSectionKey, kStereoWidthKey);
    ObserveClipCloningFor(kVolumeSectionKey, kGainKey);
    return true;
}();

} // namespace app::Tonewise
