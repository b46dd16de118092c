/*
 * Gives scripts the effects of one rack. The rack is addressed by IDs: a track ID of -1 means a
 * waveform document, a nil clip ID means a track, and otherwise it is the rack of a clip.
 * Initialize stores that address and then builds the slot collection for the same rack. The rack
 * itself is looked up again on each access; GetByIndex fetches an effect's GUID on the main thread
 * and then asks the cache for the script object. OnInitializeObject gives an effect object the
 * address of this rack.
 */
#include "Scripting/Effects/EffectRackCollection.h"

#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/ScriptObjectCacheManager.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Effects/EffectProxy.h"
#include "Scripting/Effects/EffectRackSlotCollection.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/LegacyEffects.h"
#include "hbe/scripting/ScriptUtility.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::EffectRackCollection);

namespace hsc::dom {

namespace {

/// The effects scripts may name, in the order scripts list them.
std::vector<zvcore::UTF16String> EffectIdentifiers()
{
    namespace c = hvc::components;
    namespace f = zvaudiofilters;
    // The order is visible to scripts through effectNames, so an entry inserted in the middle
    // shifts the positions of the names after it. An ID without a component name is skipped there
    // and leaves no gap.
    return {c::kAmplifyComponentID,
            c::kChannelMixerComponentID,
            f::kLegacyDeEsserID,
            f::kDynamicsID,
            f::kHardLimiterID,
            f::kLegacyMultiBandCompressorID,
            f::kLegacySingleBandCompressorID,
            c::kIntraClipComponentComponentID,
            f::kLegacyTubeModeledCompressorID,
            f::kLegacyAnalogDelayID,
            c::kDelayComponentID,
            c::kEchoComponentID,
            f::kFFTFilterID,
            f::kGraphicEQ10BandsID,
            f::kGraphicEQ20BandsID,
            f::kGraphicEQ30BandsID,
            f::kNotchFilterID,
            f::kParametricEQID,
            f::kScientificFilterID,
            c::kChorusComponentID,
            f::kLegacyChorusFlangerID,
            f::kFlangerID,
            f::kLegacyPhaserID,
            f::kAdaptiveNoiseReductionID,
            f::kAutoClickRemoverID,
            c::kAutoPhaseCorrectionComponentID,
            f::kLegacyDeHummerID,
            f::kLegacyConvolutionReverbID,
            c::kFullReverbComponentID,
            c::kReverbComponentID,
            f::kStudioReverbID,
            f::kLegacySurroundReverbID,
            f::kLegacyDistortionID,
            f::kLegacyGuitarSuiteID,
            f::kLegacySimpleMasteringID,
            hbe::effects::kLoudnessRadarMeterComponentID,
            f::kLegacyVocalEnhancerID,
            c::kCenterChannelExtractComponentID,
            c::kGraphicPhaseShifterComponentID,
            f::kStereoExpanderID,
            c::kPitchCorrectComponentID,
            f::kPitchShiftID};
}

} // namespace

EffectRackCollection::EffectRackCollection() : HvScriptObject(GetClassname()) {}

EffectRackCollection::EffectRackCollection(const EffectRackCollection& other) = default;

EffectRackCollection::~EffectRackCollection() { slots_.reset(); }

const char* EffectRackCollection::GetClassname() { return "EffectRack"; }

const char* EffectRackCollection::GetDescription()
{
    return "This object represents an effect rack of a multitrack session clip or track. It provides access to all "
           "effects of the rack as well as to the slots of the rack.";
}

void EffectRackCollection::DefineObject()
{
    using namespace zvscripting;
    using T = EffectRackCollection;
    definition::Items<T> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    // Registered for the main thread, so GetLength can ask the rack directly.
    items.Length(&T::GetLength, kAccess_MainThreadChange, "Number of existing effects in the rack.");
    // Registered for the scripting thread, as GetByIndex makes the hop to the main thread itself
    // and asks for the cached object after it returns.
    items.Index(&T::GetByIndex, kAccess_ScriptingThread, "Return effect by index.");
    items.Property("slots", PropertyType<ScriptObjectPtr>(EffectRackSlotCollection::GetClassname()),
                   &T::GetEffectRackSlotCollection, kAccess_ScriptingThread,
                   "EffectRackSlotCollection which gives access to the single slots of the rack.");
    items.Property("effectNames", &T::GetEffectNames, kAccess_ScriptingThread, "Array of all available effect names.");
}

void EffectRackCollection::Initialize(const zvcore::utility::Guid& documentID)
{
    documentID_ = documentID;
    // Must follow the assignment, because MakeSlotCollection reads the address from the members.
    // The same holds in the other two overloads.
    MakeSlotCollection();
}

void EffectRackCollection::Initialize(const zvcore::utility::Guid& documentID, int trackID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    MakeSlotCollection();
}

void EffectRackCollection::Initialize(const zvcore::utility::Guid& documentID, int trackID,
                                      const zvcore::utility::Guid& clipID)
{
    documentID_ = documentID;
    trackID_ = trackID;
    clipID_ = clipID;
    MakeSlotCollection();
}

// Each Initialize ends here and gets a new slot collection, so an earlier one is replaced and not
// given a new address.
void EffectRackCollection::MakeSlotCollection()
{
    const boost::intrusive_ptr<EffectRackSlotCollection> slots =
        zvscripting::factory::CreateObject<EffectRackSlotCollection>();
    if (slots) {
        // The track is tested first, so with a track ID of -1 the clip ID is not considered.
        // OnInitializeObject uses the same tests in the same order; the two must agree, or slots
        // and effects would point at different racks.
        if (trackID_ == -1)
            slots->Initialize(documentID_);
        else if (clipID_.IsNil())
            slots->Initialize(documentID_, trackID_);
        else
            slots->Initialize(documentID_, trackID_, clipID_);
    }
    // Assigned even if the factory returned nothing: slots_ is then null and does not keep a
    // collection for the previous address.
    slots_ = slots;
}

const std::vector<zvcore::UTF16String>& EffectRackCollection::GetEffectNames() const
{
    // Built once the host names any of them; the scripting thread is the only reader.
    static std::vector<zvcore::UTF16String> names;
    // The list is shared by every rack object. While no ID has a name it stays empty and the next
    // call tries again; after the first pass that finds one it is final, so a name that becomes
    // available later is not added.
    if (names.empty())
        for (const zvcore::UTF16String& id : EffectIdentifiers())
            if (zvcore::UTF16String name = utility::GetComponentName(id); !name.empty())
                names.push_back(std::move(name));
    return names;
}

bool EffectRackCollection::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    // Equal means the same address. The slot collection takes no part, so two separately made
    // objects for one rack are equal.
    const auto* rack = dynamic_cast<const EffectRackCollection*>(other.get());
    return rack && rack->documentID_ == documentID_ && rack->trackID_ == trackID_ && rack->clipID_ == clipID_;
}

int EffectRackCollection::GetLength()
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = utility::GetEffectRack(documentID_, trackID_, clipID_);
    // A clip can be without a rack until it gets its first effect, so a missing rack counts as an
    // empty one and is no error.
    if (!rack)
        return 0;
    std::vector<boost::intrusive_ptr<hbe::AudioComponent>> components;
    rack->GetComponents(components);
    return int(components.size());
}

// Hands back a GUID so that the component itself stays on the main thread. Nil stands for a
// missing rack as well as for an index outside the list.
zvcore::utility::Guid EffectRackCollection::GetByIndex_UIThread(int index)
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = utility::GetEffectRack(documentID_, trackID_, clipID_);
    if (!rack)
        return zvcore::utility::Guid();
    std::vector<boost::intrusive_ptr<hbe::AudioComponent>> components;
    rack->GetComponents(components);
    // With two components, 0 and 1 give a GUID while -1 and 2 give nil. The sign has to be tested
    // before the cast, since size_t would turn -1 into a very large number.
    return index >= 0 && size_t(index) < components.size() ? components[size_t(index)]->GetGuid()
                                                           : zvcore::utility::Guid();
}

zvscripting::ScriptObjectPtr EffectRackCollection::GetByIndex(int index)
{
    const zvcore::utility::Guid effectID =
        CallFunctionOnUIThread<zvcore::utility::Guid>([this, index] { return GetByIndex_UIThread(index); },
                                                      kUIThreadTimeout);
    // A position past the effects names none: an error, not an object bound to nothing.
    if (effectID.IsNil())
        Throw(kException_IndexOutOfRange);
    // Passes the effect's GUID and not the index, which ties the object to the effect and not to
    // its present place in the rack.
    return GetCreateCachedRackEffect(documentID_, trackID_, clipID_, effectID);
}

// Binds an effect object to one effect of this rack by adding the rack's address to the effect's
// ID. An object of another type is left untouched.
void EffectRackCollection::OnInitializeObject(const zvcore::utility::Guid& effectID,
                                              zvscripting::ScriptObjectPtr& object) const
{
    auto* effect = dynamic_cast<EffectProxy*>(object.get());
    if (!effect)
        return;
    if (trackID_ == -1)
        effect->Initialize(documentID_, effectID);
    else if (clipID_.IsNil())
        effect->Initialize(documentID_, trackID_, effectID);
    else
        effect->Initialize(documentID_, trackID_, clipID_, effectID);
}

} // namespace hsc::dom
