/*
 * Lets scripts read and change the stretch settings of one audio clip, which is looked up anew by
 * document, track and clip ID on every access. A getter fetches the whole parameter set and
 * returns one field of it. A setter goes through SetField, which checks the range, copies the
 * current set, replaces one field and passes the result to SetStretchParameters, either directly
 * or by way of the UI thread. The change reaches the clip as an action posted to the document's
 * undoer. Initialize has to come before any getter or setter, because the lookup uses the IDs it
 * stores.
 */
#include "Scripting/Clips/StretchParametersProxy.h"

#include <cmath>
#include <utility>

#include "Localization/LocString.h"
#include "Multitrack/Clips/ClipStretch.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Scripting/Application/ModelResolution.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::StretchParametersProxy);

namespace hsc::dom {

namespace {

// Written so that NaN fails: every comparison with it is false.
template <class T>
void CheckRange(T value, T low, T high)
{
    // Both bounds are allowed values: for the ratio, 0.125 and 8.0 pass while 8.5 throws.
    if (!(value >= low && value <= high))
        HvScriptObject::Throw(HvScriptObject::kException_InvalidParameter);
}

StretchParametersProxy::ActionBuilder& Builder()
{
    // One builder shared by all proxies, created empty on first use; while it is empty,
    // SetStretchParameters uses the application's own action.
    static StretchParametersProxy::ActionBuilder builder;
    return builder;
}

} // namespace

StretchParametersProxy::ActionBuilder StretchParametersProxy::SetActionBuilder(ActionBuilder builder)
{
    // Hands back the previous builder so that the caller can put it back later; passing an empty
    // one restores the default action.
    return std::exchange(Builder(), std::move(builder));
}

StretchParametersProxy::StretchParametersProxy() : HvScriptObject(GetClassname()) {}

StretchParametersProxy::~StretchParametersProxy() = default;

const char* StretchParametersProxy::GetClassname() { return "StretchParameters"; }

const char* StretchParametersProxy::GetDescription() { return "An object representing stretch parameters for a clip."; }

void StretchParametersProxy::DefineObject()
{
    using namespace zvscripting;
    using T = StretchParametersProxy;
    using S = hbe::StretchParameters;
    definition::Items<T> items;
    // The access word has to agree with the last argument the setter gives SetField. Properties
    // marked `change` run on the main thread and pass false; those marked `script` run on the
    // scripting thread and pass true, so that their edit is moved to the UI thread.
    const unsigned int change = kAccess_MainThreadChange | kItem_Excluded;
    const unsigned int script = kAccess_ScriptingThread | kItem_Excluded;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Property("ratio", &T::GetStretchRatio, &T::SetStretchRatio, change,
                   "The stretch ratio parameter in the range [0.125, 8.0].");
    items.Constant("MODE_OFF", S::MODE_OFF, kItem_Excluded, "", nullptr);
    items.Constant("MODE_REALTIME", S::MODE_REALTIME, kItem_Excluded, "", nullptr);
    items.Constant("MODE_RENDERED", S::MODE_RENDERED, kItem_Excluded, "", nullptr);
    items.Property("mode", &T::GetStretchMode, &T::SetStretchMode, change, "The stretch mode parameter.");
    items.Constant("TYPE_POLYPHONIC", S::TYPE_POLYPHONIC, kItem_Excluded, "", nullptr);
    items.Constant("TYPE_MONOPHONIC", S::TYPE_MONOPHONIC, kItem_Excluded, "", nullptr);
    items.Constant("TYPE_VARISPEED", S::TYPE_VARISPEED, kItem_Excluded, "", nullptr);
    items.Property("type", &T::GetStretchType, &T::SetStretchType, change, "The stretch type parameter.");
    items.Property("pitchAdjustment", &T::GetPitchAdjustment, &T::SetPitchAdjustment, script,
                   "The pitch ratio parameter in the range [-36.0, 36.0].");
    items.Constant("QUALITY_HIGH", S::QUALITY_HIGH, kItem_Excluded, "", nullptr);
    items.Constant("QUALITY_MEDIUM", S::QUALITY_MEDIUM, kItem_Excluded, "", nullptr);
    items.Constant("QUALITY_LOW", S::QUALITY_LOW, kItem_Excluded, "", nullptr);
    items.Property("quality", &T::GetStretchQuality, &T::SetStretchQuality, change, "The stretch quality parameter.");
    items.Property("transientSensitivity", &T::GetTransientSensitivity, &T::SetTransientSensitivity, script,
                   "The transient sensitivity parameter in the range [1, 100].");
    // Scripts see this property as windowSize, while its parameter is named adaptiveWindowSize
    // like the field behind it.
    items.Property("windowSize", PropertyType<unsigned int>(), ParameterType<unsigned int>("adaptiveWindowSize"),
                   &T::GetAdaptiveWindowSize, &T::SetAdaptiveWindowSize, change,
                   "The adaptive window size parameter in the range [10, 100].");
    items.Property("preserveFormants", &T::GetPreserveFormants, &T::SetPreserveFormants, change,
                   "The preserve formants parameter.");
}

void StretchParametersProxy::Initialize(zvcore::utility::Guid documentID, int trackID, zvcore::utility::Guid clipID)
{
    // Wraps a fixed track ID in a cell of its own, so both overloads store the same kind of value
    // and this one never passes a null cell.
    Initialize(documentID, std::make_shared<const std::atomic<int>>(trackID), clipID);
}

void StretchParametersProxy::Initialize(zvcore::utility::Guid documentID, TrackIDCell trackID,
                                        zvcore::utility::Guid clipID)
{
    // A null cell leaves the current one in place, since GetAudioClip dereferences trackID_
    // without testing it. The document and clip IDs are replaced either way.
    documentID_ = documentID;
    if (trackID)
        trackID_ = std::move(trackID);
    clipID_ = clipID;
}

boost::intrusive_ptr<hbe::AudioClip> StretchParametersProxy::GetAudioClip() const
{
    // The track ID is loaded at each lookup, so a new value in a shared cell takes effect on the
    // next access without another Initialize.
    boost::intrusive_ptr<hbe::AudioClip> clip = utility::GetAudioClip(documentID_, trackID_->load(), clipID_);
    if (!clip)
        ThrowInvalidObject(true);
    return clip;
}

boost::intrusive_ptr<hbe::AudioSourceSequenceClip> StretchParametersProxy::GetAudioSourceSequenceClip() const
{
    // The cast gives null for an audio clip of another kind, which is then reported just like a
    // clip that is gone. Reading the parameters needs no such cast, so only a real change demands
    // this clip type.
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip =
        boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(GetAudioClip());
    if (!clip)
        ThrowInvalidObject(true);
    return clip;
}

boost::intrusive_ptr<app::MultitrackDocument> StretchParametersProxy::GetMultitrackDocument() const
{
    boost::intrusive_ptr<app::MultitrackDocument> document = utility::GetMultitrackDocument(documentID_, true);
    if (!document)
        ThrowInvalidObject(true);
    return document;
}

hbe::StretchParameters StretchParametersProxy::GetStretchParameters() const
{
    return GetAudioClip()->GetStretchParameters();
}

bool StretchParametersProxy::SetStretchParameters(const hbe::StretchParameters& parameters) const
{
    // Setting the values the clip already has counts as success and posts nothing, so it adds no
    // undo step. The clip is still looked up first, so a missing one is reported even then.
    if (GetStretchParameters() == parameters)
        return true;
    const boost::intrusive_ptr<app::MultitrackDocument> document = GetMultitrackDocument();
    const app::ClipStretchMap stretch{{GetAudioSourceSequenceClip(), parameters}};
    // On the history, as the session's own stretch: undoable, and held from playback while it runs.
    const zvcore::UTF16String name = app::GetLocString("$$$/app/MultitrackDocument/StrechClips=Stretch Clips");
    const boost::intrusive_ptr<zvundo::Action> action =
        Builder() ? Builder()(document, stretch, name)
                  : app::CreateChangeClipStretchPropertiesAction(document, stretch, name);
    const boost::intrusive_ptr<app::MultiUndoer> undoer = document->GetUndoer();
    // False when no action was built, the document has no undoer, or the undoer turns the action
    // down.
    return action && undoer && undoer->PostAction(action);
}

bool StretchParametersProxy::SetStretchParametersFromScript(const hbe::StretchParameters& parameters) const
{
    // The callable holds a counted reference to this proxy and its own copy of the parameters, so
    // it depends on neither the caller's reference nor this stack frame while the UI thread runs
    // it.
    const boost::intrusive_ptr<const StretchParametersProxy> self(this);
    return CallBoolFunctionOnUIThread([self, parameters] { return self->SetStretchParameters(parameters); },
                                      kUIThreadTimeout);
}

// Shared body of the setters. The range is checked before the clip is looked up, so a bad value
// throws the parameter error even if the clip is gone. The other fields keep the values just read:
// with ratio 1.0 and mode 1, setting the ratio to 2.0 submits ratio 2.0 and mode 1.
template <class T>
bool StretchParametersProxy::SetField(T hbe::StretchParameters::*field, T value, T low, T high, bool fromScript)
{
    CheckRange(value, low, high);
    hbe::StretchParameters parameters = GetStretchParameters();
    parameters.*field = value;
    return fromScript ? SetStretchParametersFromScript(parameters) : SetStretchParameters(parameters);
}

double StretchParametersProxy::GetStretchRatio() const { return GetStretchParameters().stretchRatio; }

unsigned int StretchParametersProxy::GetStretchMode() const { return GetStretchParameters().stretchMode; }

unsigned int StretchParametersProxy::GetStretchType() const { return GetStretchParameters().stretchType; }

double StretchParametersProxy::GetPitchAdjustment() const { return GetStretchParameters().pitchAdjustment; }

unsigned int StretchParametersProxy::GetStretchQuality() const { return GetStretchParameters().stretchQuality; }

unsigned int StretchParametersProxy::GetTransientSensitivity() const
{
    return GetStretchParameters().transientSensitivity;
}

unsigned int StretchParametersProxy::GetAdaptiveWindowSize() const { return GetStretchParameters().adaptiveWindowSize; }

bool StretchParametersProxy::GetPreserveFormants() const { return GetStretchParameters().preserveFormants; }

bool StretchParametersProxy::SetStretchRatio(double ratio)
{
    return SetField(&hbe::StretchParameters::stretchRatio, ratio, 0.125, 8.0, false);
}

bool StretchParametersProxy::SetStretchMode(unsigned int mode)
{
    // The u suffixes matter: T is deduced from the field, the value and both bounds, and a plain
    // int literal would conflict with unsigned int and fail to compile.
    return SetField(&hbe::StretchParameters::stretchMode, mode, 0u, 2u, false);
}

bool StretchParametersProxy::SetStretchType(unsigned int type)
{
    return SetField(&hbe::StretchParameters::stretchType, type, 0u, 2u, false);
}

bool StretchParametersProxy::SetPitchAdjustment(double semitones)
{
    // Registered for the scripting thread, hence the true that sends the edit to the UI thread.
    return SetField(&hbe::StretchParameters::pitchAdjustment, semitones, -36.0, 36.0, true);
}

bool StretchParametersProxy::SetStretchQuality(unsigned int quality)
{
    return SetField(&hbe::StretchParameters::stretchQuality, quality, 0u, 2u, false);
}

bool StretchParametersProxy::SetTransientSensitivity(unsigned int sensitivity)
{
    return SetField(&hbe::StretchParameters::transientSensitivity, sensitivity, 1u, 100u, true);
}

bool StretchParametersProxy::SetAdaptiveWindowSize(unsigned int size)
{
    return SetField(&hbe::StretchParameters::adaptiveWindowSize, size, 10u, 100u, false);
}

bool StretchParametersProxy::SetPreserveFormants(bool preserve)
{
    // With false and true as bounds no bool can fail the check; they are there only because
    // SetField takes a range.
    return SetField(&hbe::StretchParameters::preserveFormants, preserve, false, true, false);
}

} // namespace hsc::dom
