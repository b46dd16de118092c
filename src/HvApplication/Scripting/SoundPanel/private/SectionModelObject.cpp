/*
 * Gives scripts a handle on one group of sound parameters for a set of clips, without keeping a
 * live model between calls. Initialize stores identifiers only: section, mix type, session and
 * clip descriptors. GetModel resolves them to live objects on the calling thread, then has
 * CreateModel_UIThread build and activate the library model on the main thread. DefineObject
 * publishes the methods and the constants that name sections and parameters; a separate lookup
 * turns error codes into text.
 */
#include "Scripting/SoundPanel/SectionModelObject.h"

#include <boost/bind/bind.hpp>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Tonewise/MixTypeClipModel.h"
#include "hbe/Clip.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/SectionParams.h"
#include "tonewise/Tonewise.h"
#include "zvcore/threads/Threads.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(app::dom::SectionModelObjectHV);

namespace hsc::dom {

// The strings are literals, so the caller neither frees nor copies them. A code without its own
// case, negative ones included, gets the default: 2 gives "Unused error code", while 8 is a code
// in use that gives "Unknown error".
const char* GetSectionModelErrorText(int code)
{
    switch (code) {
    case 0:
        return "No Error";
    case 1:
        return "The supplied tonewise::ParamID was not recognized for this given action by the model";
    case 3:
        return "The correct value can not be retrieved from the model";
    case 4:
        return "The value is retrieved but it's not consistent (e.g. a user changed the plugin settings manually)";
    case 5:
        return "A MultiModel is used and the underlying single models have differing values";
    case 6:
        return "A value is out of the expected range";
    case 7:
        return "Tried to read the default or set the value of a read only parameter";
    case 8:
        return "Unknown error";
    default:
        return "Unused error code";
    }
}

} // namespace hsc::dom

namespace app::dom {

namespace {

/// A section constant and the table of its parameters, in the order scripts see them. The tables
/// are read when the definition is built, after every static object of the library is made.
struct Section {
    const char* constant;
    // Address of the library's pointer, not its value, so building this table reads nothing from
    // the library; DefineObject reads through it later.
    const char* const* modelID;
    const char* help;
    const std::vector<tonewise::ParamDefinition>* parameters;
};

const Section kSections[] = {
    {"LOUDNESS", &tonewise::kModelLoudness, "The loudness model",
     &tonewise::SectionModelLoudnessParams::sParamDefinitions},
    {"RESTORATION", &tonewise::kModelRestoration, "The restoration model",
     &tonewise::SectionModelRestorationParams::sParamDefinitions},
    {"CLARITY", &tonewise::kModelClarity, "The clarity model", &tonewise::SectionModelClarityParams::sParamDefinitions},
    {"DURATION", &tonewise::kModelDuration, "The duration model",
     &tonewise::SectionModelDurationParams::sParamDefinitions},
    {"VOLUME", &tonewise::kModelVolume, "The volume model", &tonewise::SectionModelVolumeParams::sParamDefinitions},
    {"SOUND_EFFECTS", &tonewise::kModelSoundEffects, "The sound effects model",
     &tonewise::SectionModelSoundEffectsParams::sParamDefinitions},
    {"STEREO_WIDTH", &tonewise::kModelStereoWidth, "The stereo width model",
     &tonewise::SectionModelStereoWidthParams::sParamDefinitions},
    {"PAN", &tonewise::kModelPan, "The pan model", &tonewise::SectionModelPanParams::sParamDefinitions},
};

} // namespace

SectionModelObjectHV::SectionModelObjectHV() : SectionModelObject(GetClassname()) {}

SectionModelObjectHV::~SectionModelObjectHV() = default;

const char* SectionModelObjectHV::GetClassname() { return "TonewiseSection"; }

const char* SectionModelObjectHV::GetDescription()
{
    return "An object for manipulating a group of parameters for Tonewise, (e.g. Loudness).";
}

void SectionModelObjectHV::DefineObject()
{
    using namespace zvscripting;
    using T = SectionModelObjectHV;
    definition::Items<T> items;
    const unsigned int script = kAccess_ScriptingThread | kItem_Excluded;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Method("getParamNormalized", &T::GetParamNormalized, script,
                 "Returns the normalized value for a given parameter ID", ParameterType<uint32_t>("parameterID"));
    items.Method("setParamNormalized", &T::SetParamNormalized, kAccess_MainThreadRead | kItem_Excluded,
                 "Sets the normalized value for the given parameter ID", ParameterType<uint32_t>("parameterID"),
                 ParameterType<float>("value"));
    items.Method("getNumParams", &T::GetNumParams, script, "Returns the number of parameters used by this model");
    items.Method("getParamName", &T::GetParamName, script, "Returns the internal name of a given parameter ID",
                 ParameterType<uint32_t>("parameterID"));
    items.Method("toPhysical", &T::ToPhysical, script,
                 "Convert a normalized value for a parameter into a physical value",
                 ParameterType<uint32_t>("parameterID"), ParameterType<float>("value"));
    items.Method("toNormalized", &T::ToNormalized, script,
                 "Converts a physical value for a parameter into a normalized value",
                 ParameterType<uint32_t>("parameterID"), ParameterType<float>("value"));
    for (const Section& section : kSections) {
        items.Constant(section.constant, std::string(*section.modelID), kItem_Excluded, section.help);
        // A parameter's ID is its position in its section's table, counted from 0 again for every
        // section: the third entry gets 2. Reordering a table or inserting into it changes the
        // numbers scripts see, and an ID means something only together with its section.
        uint32_t id = 0;
        for (const tonewise::ParamDefinition& parameter : *section.parameters)
            items.Constant(parameter.GetConstantName().c_str(), id++, kItem_Excluded,
                           parameter.GetDisplayName().c_str());
    }
}

// Replaces all four recorded values and looks nothing up, so a wrong section ID or a vanished clip
// goes unnoticed here. The clip list is a copy: later changes to the caller's list do not reach
// this section.
void SectionModelObjectHV::Initialize(const std::string& sectionID, const zvcore::utility::Guid& documentID,
                                      const std::vector<hsc::dom::utility::ClipDescriptor>& clips,
                                      const std::string& mixType)
{
    // The address checks let a caller pass the object's own strings back in without copying a
    // string onto itself.
    if (&sectionID_ != &sectionID)
        sectionID_ = sectionID;
    if (&mixType_ != &mixType)
        mixType_ = mixType;
    clips_ = clips;
    documentID_ = documentID;
}

// Builds a fresh model on each call, because clips may have gone since the last one. Descriptors
// that find no clip are dropped: three descriptors with one clip deleted give a model over two.
// The result is null when no session comes back, no clip is left or the library makes nothing.
SectionModelObjectHV::ModelPtr SectionModelObjectHV::GetModel()
{
    ClipList clips;
    for (const hsc::dom::utility::ClipDescriptor& descriptor : clips_)
        if (boost::intrusive_ptr<hbe::AudioClip> clip = hsc::dom::utility::GetAudioClipForDescriptor(descriptor))
            clips.push_back(std::move(clip));
    const boost::intrusive_ptr<app::MultitrackDocument> document =
        hsc::dom::utility::GetMultitrackDocument(documentID_, true);
    // The bound call holds its own copies of the strings, the clip list and the session reference.
    // The result goes by address; it starts null and stays so if the step makes no model.
    ModelPtr result;
    if (document)
        hsc::dom::CallVoidFunctionOnUIThread(
            boost::bind(&SectionModelObjectHV::CreateModel_UIThread, sectionID_, mixType_, document, clips, &result),
            hsc::dom::kUIThreadTimeout);
    return result;
}

// Each early return leaves the result untouched, which GetModel passes on as null. The session
// takes no part in the build; the argument is only a counted reference to it.
void SectionModelObjectHV::CreateModel_UIThread(const std::string& sectionID, const std::string& mixType,
                                                const boost::intrusive_ptr<app::MultitrackDocument>& document,
                                                const ClipList& clips, ModelPtr* result)
{
    (void)document;
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    // The library would make a section of no clips, which stands for nothing a script could change.
    if (clips.empty())
        return;
    // One clip model per clip, in recorded order; a clip recorded twice gets two.
    tonewise::ClipModelList models;
    for (const boost::intrusive_ptr<hbe::AudioClip>& clip : clips)
        models.push_back(new app::Tonewise::MixTypeClipModel(clip));
    // The panel's own handler: it follows the active session as a new one would, and a new one
    // per call would cost several times the rest of the call.
    tonewise::factory::CreateSectionModel(sectionID, mixType, tonewise::GetSessionHandler(), models, false, *result);
    // The factory may leave the result null, hence the test; a model that was made reaches the
    // caller already active.
    if (*result)
        (*result)->SetActive(true);
}

} // namespace app::dom
