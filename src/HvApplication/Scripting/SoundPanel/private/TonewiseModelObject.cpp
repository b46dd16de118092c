/*
 * Lets a script create a sound panel object for a session and some of its clips, and turns what it
 * recorded into library models on demand. Construct makes the object, and Initialize records the
 * session before SetClips turns script clips into descriptors tied to it. GetModel resolves those
 * descriptors anew and builds the model on the main thread, while CreateSection copies the same
 * identifiers into a section object that builds its own models. No live clip, session or model is
 * held between calls.
 */
#include "Scripting/SoundPanel/TonewiseModelObject.h"

#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Scripting/Clips/AudioClipProxy.h"
#include "Scripting/Multitrack/MultitrackDocumentProxy.h"
#include "Scripting/SoundPanel/SectionModelObject.h"
#include "Tonewise/MixTypeClipModel.h"
#include "hbe/Clip.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "zvcore/UTF16String.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(app::dom::TonewiseModelObjectHV);

namespace app::dom {

// GetClassname is static, so it can be called here before the base class is constructed. The
// object has no clips until Initialize runs.
TonewiseModelObjectHV::TonewiseModelObjectHV() : TonewiseModelObject(GetClassname()) {}

TonewiseModelObjectHV::~TonewiseModelObjectHV() = default;

const char* TonewiseModelObjectHV::GetClassname() { return "Tonewise"; }

const char* TonewiseModelObjectHV::GetDescription()
{
    return "Represents an Tonewise Mix Type mode and its contained sections.";
}

// The template, preset and mix type accessors bound here are inherited from the library's base
// class; this class supplies the construction, the clip list, the model and the sections.
void TonewiseModelObjectHV::DefineObject()
{
    using namespace zvscripting;
    using T = TonewiseModelObjectHV;
    using ObjectList = std::vector<ScriptObjectPtr>;
    definition::Items<T> items;
    const unsigned int method = kAccess_ScriptingThread | kItem_Excluded;
    const unsigned int read = kAccess_MainThreadChange | kItem_Excluded;
    const unsigned int write = kAccess_MainThread | kItem_Excluded;
    items.AddObjectFlag(kObjectFlag_Excluded);
    // Only the session parameter names its script class. The clips arrive as a list of plain
    // script objects, so SetClips has to check the class of each element itself.
    items.Constructor("Tonewise", &T::Construct, kItem_Excluded, "Construct a new Tonewise Sound object",
                      ParameterType<ScriptObjectPtr>(hsc::dom::MultitrackDocumentProxy::GetClassname(),
                                                     "multitrackDocument"),
                      ParameterType<ObjectList>("audioClips"));
    items.Method("setClips", &T::SetClips, method, "Change the observed clips on the document",
                 ParameterType<ObjectList>("audioClips"));
    items.Method("setMasterTemplate", &T::SetMasterTemplate, method,
                 "Set the active Master Template GUID for the specified Mix Type", ParameterType<std::string>("mixType"),
                 ParameterType<std::string>("masterTemplateGuid"));
    items.Method("getCurrentMasterTemplateGuid", &T::GetCurrentMasterTemplateGuid, method,
                 "Get the currently selected Master Template GUID for the specified Mix Type",
                 ParameterType<std::string>("mixType"));
    items.Property("availableMasterTemplateGuids", &T::GetAvailableMasterTemplateGuids, read,
                   "Retrieve all Master Template GUIDs in an array objects containing Mix Type, Guid and Name of the "
                   "configuration.");
    items.Property("mixType", PropertyType<std::string>(), ParameterType<std::string>(""), &T::GetMixType,
                   &T::SetMixType, write,
                   "Specifies the Mix Type of the selected clips which in turn defines the underlying section models.");
    items.Property("userPresetGuid", PropertyType<std::string>(), ParameterType<std::string>(""),
                   &T::GetUserPresetGuid, &T::SetUserPresetGuid, write,
                   "The UserPreset GUID on the model. Writing a new preset Guid will effectively apply the preset to "
                   "the current selection.",
                   "Setting the preset will fail if an invalid GUID is supplied. If the selection contains different "
                   "presets, an empty GUID will be returned.");
    items.Property("availableUserPresets", &T::GetAvailableUserPresets, read,
                   "Retrieve all UserPresets of the current MixType. Each entry contains a pair of the preset name and "
                   "the corresponding preset GUID");
    // Nothing here keeps a reference to the section that CreateSection makes, so ownership goes to
    // the script with the return value.
    items.Method("getSection", PropertyType_TransferOwnership<ScriptObjectPtr>(), &T::GetSection, method,
                 "Returned object can be used to modify model parameters", ParameterType<std::string>("sectionID"));
    // One constant per mode in use, in byte order, then the one that clears the mix type.
    const tonewise::ModeDescriptorCache& modes = tonewise::ModeDescriptorCache::Get();
    // The modes are copied into a local list so that the "not set" entry can be appended without
    // touching the library's cache.
    std::vector<std::string> mixTypes;
    for (const std::string& mode : modes.GetAdjustmentsModes())
        mixTypes.push_back(mode);
    mixTypes.push_back(tonewise::scripting::kMixTypeNotSet);
    for (const std::string& mixType : mixTypes) {
        // Upper-casing is done on UTF-16 text, hence the round trip from UTF-8. Only the name
        // changes case: a mode "abc" gives the constant MIX_TYPE_ABC with the value "abc", so
        // scripts pass the library its own spelling.
        const std::string name = "MIX_TYPE_" + zvcore::UTF16to8(zvcore::utility::ToUpperCase(zvcore::UTF8to16(mixType)));
        const std::string help = "Mix Type: " + zvcore::UTF16to8(modes.GetAdjustmentsModeDisplayNameFromModeId(mixType));
        items.Constant(name.c_str(), mixType, kItem_Excluded, help.c_str());
    }
}

// Hands back the step's own result, under the same time limit that GetModel uses.
bool TonewiseModelObjectHV::CallBoolOnMainThread(const boost::function<bool()>& step)
{
    return hsc::dom::CallBoolFunctionOnUIThread(step, hsc::dom::kUIThreadTimeout);
}

// Works on a new object and never on the instance it is called on, so each object a script
// constructs has its own session and clip list. Exceptions from Initialize pass straight through,
// and the half-built object is released with its last reference.
zvscripting::ScriptObjectPtr TonewiseModelObjectHV::Construct(const zvscripting::ScriptObjectPtr& multitrackDocument,
                                                              const ScriptObjects& audioClips)
{
    const boost::intrusive_ptr<TonewiseModelObjectHV> object = zvscripting::factory::CreateObject<TonewiseModelObjectHV>();
    if (!object)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidObject);
    object->Initialize(multitrackDocument, audioClips);
    return object;
}

bool TonewiseModelObjectHV::Initialize(const zvscripting::ScriptObjectPtr& multitrackDocument,
                                       const ScriptObjects& audioClips)
{
    // The cast also gives null for a null argument, which therefore ends in the same exception as
    // an object of the wrong class.
    auto* proxy = dynamic_cast<hsc::dom::MultitrackDocumentProxy*>(multitrackDocument.get());
    if (!proxy)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidParameter);
    const boost::intrusive_ptr<app::MultitrackDocument> document = proxy->GetMultitrackDocumentSharedPtr(true);
    if (!document)
        return false;
    // Must come before SetClips, which makes every descriptor against this identifier.
    documentID_ = document->GetUniqueDocID();
    return SetClips(audioClips);
}

bool TonewiseModelObjectHV::SetClips(const ScriptObjects& audioClips)
{
    for (const zvscripting::ScriptObjectPtr& element : audioClips) {
        auto* proxy = dynamic_cast<hsc::dom::AudioClipProxy*>(element.get());
        // A null element fails here too. For a list of clip, other object, clip, the first clip is
        // recorded and the last is never looked at.
        if (!proxy)
            throw zvscripting::ScriptException(zvscripting::kScriptException_Unusable);
        const boost::intrusive_ptr<hbe::AudioClip> clip = proxy->GetAudioClipSharedPtr(true);
        hsc::dom::utility::ClipDescriptor descriptor;
        if (hsc::dom::utility::CreateClipDescriptor(clip, documentID_, descriptor))
            clips_.push_back(descriptor);
    }
    // Reached even when the list was empty or every clip was skipped, so true does not mean that a
    // clip was recorded.
    return true;
}

// Clips are looked up on the calling thread and held by counted references, so they outlive the
// hop to the main thread. Descriptors that find no clip are dropped without an error. The session
// only decides whether a model is built at all; the build itself uses just the clips.
tonewise::TonewiseModelPtr TonewiseModelObjectHV::GetModel()
{
    std::vector<boost::intrusive_ptr<hbe::AudioClip>> clips;
    for (const hsc::dom::utility::ClipDescriptor& descriptor : clips_)
        if (boost::intrusive_ptr<hbe::AudioClip> clip = hsc::dom::utility::GetAudioClipForDescriptor(descriptor))
            clips.push_back(std::move(clip));
    const boost::intrusive_ptr<app::MultitrackDocument> document =
        hsc::dom::utility::GetMultitrackDocument(documentID_, true);
    tonewise::TonewiseModelPtr result;
    if (!document)
        return result;
    // Clip models follow their clips' signals, which are the main thread's.
    hsc::dom::CallVoidFunctionOnUIThread(
        [&clips, &result] {
            // One model per clip found, in recorded order. An empty list is passed on as well, and
            // the result then stays null.
            tonewise::ClipModelList models;
            for (const boost::intrusive_ptr<hbe::AudioClip>& clip : clips)
                models.push_back(new app::Tonewise::MixTypeClipModel(clip));
            tonewise::factory::CreateTonewiseModelForClips(models, result);
        },
        hsc::dom::kUIThreadTimeout);
    return result;
}

// Looks up neither the section ID nor the mix type; the section's model is built only when that
// object's GetModel runs. The section gets the clips as they are now, so a later SetClips on this
// object does not change sections already handed out.
zvscripting::ScriptObjectPtr TonewiseModelObjectHV::CreateSection(const std::string& sectionID,
                                                                  const std::string& mixType)
{
    const boost::intrusive_ptr<SectionModelObjectHV> section = zvscripting::factory::CreateObject<SectionModelObjectHV>();
    if (!section)
        throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidObject);
    section->Initialize(sectionID, documentID_, clips_, mixType);
    return section;
}

} // namespace app::dom
