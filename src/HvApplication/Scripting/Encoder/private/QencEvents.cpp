/*
 * Defines the five script event classes that bring encoder answers to scripts: preset lists,
 * format lists, a channel configuration, a settings summary and the outcome of queuing a
 * multitrack document. Each class pairs a success and an error type string, and its DefineObject
 * publishes getters and those two strings. The setters are plain C++ calls that DefineObject
 * leaves out. For the four answers raised by the format, preset and server objects, a callback
 * queues an event by class name, and a setup function then casts it to the class and fills it
 * through the setters.
 */
#include "Scripting/Encoder/QencEvents.h"

#include "Scripting/Application/EventTypeConstants.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "zvmediatypes/AudioChannelLabels.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

// The macros stand outside hsc::dom, so each class is named with its full namespace. A new event
// class needs its own line here as well as its own DefineObject.
HV_REGISTER_SCRIPT_CLASS(hsc::dom::QencPresetsEvent);
HV_REGISTER_SCRIPT_CLASS(hsc::dom::QencFormatsEvent);
HV_REGISTER_SCRIPT_CLASS(hsc::dom::QencAudioChannelConfigurationEvent);
HV_REGISTER_SCRIPT_CLASS(hsc::dom::QencExporterSettingsSummaryEvent);
HV_REGISTER_SCRIPT_CLASS(hsc::dom::AddMultitrackDocumentToQueueEvent);

namespace hsc::dom {

using zvscripting::kAccess_ScriptingThread;
using zvscripting::PropertyType_TransferOwnership;
using zvscripting::definition::Items;

namespace {

/// Replaces `member` by `value`, leaving a self-assignment alone.
template <class V>
void Assign(V& member, const V& value)
{
    // Addresses are compared, not contents. Handing a setter a reference to the member itself does
    // nothing, while an equal value stored elsewhere is still copied over the old one.
    if (&member != &value)
        member = value;
}

} // namespace

// QencPresetsEvent ---------------------------------------------------------------------------------

const std::string QencPresetsEvent::kEventType_QencFormatRequestPresetsSuccess = "QencPresetsEvent.RequestPresets.Success";
// Success and failure share one class and one set of properties, so the type string alone tells a
// listener which happened. QencFormatObject::GetPresetsCallback picks between the two by its
// success flag.
const std::string QencPresetsEvent::kEventType_QencFormatRequestPresetsError = "QencPresetsEvent.RequestPresets.Error";

// GetClassname is static, so it can be called here while the base is still being constructed.
QencPresetsEvent::QencPresetsEvent() : zvscripting::ScriptEventObject(GetClassname()) {}
QencPresetsEvent::QencPresetsEvent(const QencPresetsEvent& other) = default;
QencPresetsEvent::~QencPresetsEvent() = default;

// The same string goes to QueueEvent when a format answers, and the setup function then expects an
// event that casts to this class. The name and the class therefore have to stay paired.
const char* QencPresetsEvent::GetClassname() { return "QencPresetsEvent"; }

const char* QencPresetsEvent::GetDescription()
{
    return "An event to inform about the available user, match source and system presets of a format.";
}

// Publishes three lists and two event type constants. Only getters are passed for the lists, so
// the values come from the C++ setters alone.
void QencPresetsEvent::DefineObject()
{
    using T = QencPresetsEvent;
    Items<T> items;
    // The element class is given as the literal "QencPreset", which has to equal what
    // QencPresetObject::GetClassname returns. A rename there must be repeated in all three list
    // properties.
    items.Property("userPresets", PropertyType_TransferOwnership<ScriptObjectList>("QencPreset"), &T::GetUserPresets,
                   kAccess_ScriptingThread, "Available user presets for this format.");
    items.Property("matchSourcePresets", PropertyType_TransferOwnership<ScriptObjectList>("QencPreset"),
                   &T::GetMatchSourcePresets, kAccess_ScriptingThread, "Available match source presets for this format.");
    items.Property("systemPresets", PropertyType_TransferOwnership<ScriptObjectList>("QencPreset"),
                   &T::GetSystemPresets, kAccess_ScriptingThread, "Available system presets for this format.");
    // The constant is built from the same static string that is passed to QueueEvent, so what
    // scripts compare against cannot drift from what is sent.
    AddEventTypeConstant(items, kEventType_QencFormatRequestPresetsSuccess,
                         "Request Orvane Qenc Encoder presets succeeded event type",
                         "An event with this type is propagated if a request for Orvane Qenc Encoder presets succeeded");
    AddEventTypeConstant(items, kEventType_QencFormatRequestPresetsError,
                         "Request Orvane Qenc Encoder presets failed event type",
                         "An event with this type is propagated if a request for Orvane Qenc Encoder presets failed");
}

// Each of the three setters replaces its whole list and never appends: setting two presets and
// then one leaves one. QencFormatObject::OnSetupPresetsEvent calls all three for success and error
// alike, so an error event carries whatever lists came with the answer.
void QencPresetsEvent::SetUserPresets(const ScriptObjectList& presets) { Assign(userPresets_, presets); }
void QencPresetsEvent::SetMatchSourcePresets(const ScriptObjectList& presets) { Assign(matchSourcePresets_, presets); }
void QencPresetsEvent::SetSystemPresets(const ScriptObjectList& presets) { Assign(systemPresets_, presets); }

// QencFormatsEvent ---------------------------------------------------------------------------------

const std::string QencFormatsEvent::kEventType_QencServerRequestFormatsSuccess = "QencFormatsEvent.RequestFormats.Success";
// Chosen by QencServerObject::GetFormatsCallback when its success flag is false. The event is
// otherwise built just like a successful one.
const std::string QencFormatsEvent::kEventType_QencServerRequestFormatsError = "QencFormatsEvent.RequestFormats.Error";

QencFormatsEvent::QencFormatsEvent() : zvscripting::ScriptEventObject(GetClassname()) {}
QencFormatsEvent::QencFormatsEvent(const QencFormatsEvent& other) = default;
QencFormatsEvent::~QencFormatsEvent() = default;

// Used both for the base constructor and as the class name given to QueueEvent by the server
// object.
const char* QencFormatsEvent::GetClassname() { return "QencFormatsEvent"; }

const char* QencFormatsEvent::GetDescription()
{
    return "An event to inform about formats that are availbe for running an export.";
}

// Publishes one list and the two type constants. There is no error text among the properties, so a
// script learns of a failure from the event type.
void QencFormatsEvent::DefineObject()
{
    using T = QencFormatsEvent;
    Items<T> items;
    // "QencFormat" has to match QencFormatObject::GetClassname, the class of the objects that the
    // server object puts in this list.
    items.Property("formats", PropertyType_TransferOwnership<ScriptObjectList>("QencFormat"), &T::GetFormats,
                   kAccess_ScriptingThread, "The formats available for running an export.");
    AddEventTypeConstant(items, kEventType_QencServerRequestFormatsSuccess, "Request formats succeeded event type",
                         "An event with this type is propagated if a request for formats from Orvane Qenc Encoder "
                         "succeeded");
    AddEventTypeConstant(items, kEventType_QencServerRequestFormatsError, "Request formats failed event type",
                         "An event with this type is propagated if a request for formats from Orvane Qenc Encoder "
                         "failed");
}

// Replaces the complete list. QencServerObject::OnSetupFormatsEvent builds its list first and
// calls this once, so the event goes from its initial list to the full one in a single step.
void QencFormatsEvent::SetFormats(const ScriptObjectList& formats) { Assign(formats_, formats); }

// QencAudioChannelConfigurationEvent ---------------------------------------------------------------

const std::string QencAudioChannelConfigurationEvent::kEventType_QencPresetRequestAudioChannelConfigurationSuccess =
    "QencAudioChannelConfigurationEvent.RequestAudioChannelConfiguration.Success";
// Chosen by QencPresetObject::GetAudioChannelConfigurationCallback when the request failed. The
// configuration delivered with the failure is still stored in the event.
const std::string QencAudioChannelConfigurationEvent::kEventType_QencPresetRequestAudioChannelConfigurationError =
    "QencAudioChannelConfigurationEvent.RequestAudioChannelConfiguration.Error";

QencAudioChannelConfigurationEvent::QencAudioChannelConfigurationEvent() : zvscripting::ScriptEventObject(GetClassname())
{
}
QencAudioChannelConfigurationEvent::QencAudioChannelConfigurationEvent(const QencAudioChannelConfigurationEvent& other) =
    default;
QencAudioChannelConfigurationEvent::~QencAudioChannelConfigurationEvent() = default;

// QencPresetObject passes this name to QueueEvent and later casts the event to this class, so both
// must refer to the same type.
const char* QencAudioChannelConfigurationEvent::GetClassname() { return "QencAudioChannelConfigurationEvent"; }

const char* QencAudioChannelConfigurationEvent::GetDescription()
{
    return "An event to inform about the audio channel configuration of a preset.";
}

// The property is published as text although the event stores a structured configuration; the
// getter does the conversion.
void QencAudioChannelConfigurationEvent::DefineObject()
{
    using T = QencAudioChannelConfigurationEvent;
    Items<T> items;
    items.Property("audioChannelConfiguration", &T::GetAudioChannelConfiguration, kAccess_ScriptingThread,
                   "The audio channel configuration of this preset. You have to request it by calling "
                   "requestAudioChannelConfiguration beforehands.");
    AddEventTypeConstant(items, kEventType_QencPresetRequestAudioChannelConfigurationSuccess,
                         "Request audio channel configuration succeeded event type",
                         "An event with this type is propagated if a request for audio channel configuration "
                         "succeeded");
    AddEventTypeConstant(items, kEventType_QencPresetRequestAudioChannelConfigurationError,
                         "Request audio channel configuration failed event type",
                         "An event with this type is propagated if a request for audio channel configuration failed");
}

// The description is made anew on each read from the stored configuration, and no text is cached.
// A later call to the setter therefore shows in the next read. If the setter was never called, the
// text describes the member's initial state.
zvcore::UTF16String QencAudioChannelConfigurationEvent::GetAudioChannelConfiguration() const
{
    return zvmediatypes::AudioChannelConfigurationDescription(configuration_);
}

// Stores the structured value and leaves the conversion to the getter, so setting a configuration
// that no script reads costs no formatting.
void QencAudioChannelConfigurationEvent::SetAudioChannelConfiguration(
    const zvmediatypes::AudioChannelConfiguration& configuration)
{
    Assign(configuration_, configuration);
}

// QencExporterSettingsSummaryEvent -----------------------------------------------------------------

const std::string QencExporterSettingsSummaryEvent::kEventType_QencPresetRequestExporterSettingsSummarySuccess =
    "QencExporterSettingsSummaryEvent.RequestExporterSettingsSummary.Success";
// Chosen by QencPresetObject::GetExporterSettingsSummaryCallback when its success flag is false.
const std::string QencExporterSettingsSummaryEvent::kEventType_QencPresetRequestExporterSettingsSummaryError =
    "QencExporterSettingsSummaryEvent.RequestExporterSettingsSummary.Error";

QencExporterSettingsSummaryEvent::QencExporterSettingsSummaryEvent() : zvscripting::ScriptEventObject(GetClassname()) {}
QencExporterSettingsSummaryEvent::QencExporterSettingsSummaryEvent(const QencExporterSettingsSummaryEvent& other) =
    default;
QencExporterSettingsSummaryEvent::~QencExporterSettingsSummaryEvent() = default;

const char* QencExporterSettingsSummaryEvent::GetClassname() { return "QencExporterSettingsSummaryEvent"; }

const char* QencExporterSettingsSummaryEvent::GetDescription()
{
    return "An event to inform about the exporter settings summary of a preset.";
}

// The summary has one text property. As with the other request events, the outcome is not a
// property but is told by the type constants below.
void QencExporterSettingsSummaryEvent::DefineObject()
{
    using T = QencExporterSettingsSummaryEvent;
    Items<T> items;
    items.Property("exporterSettingsSummary", &T::GetExporterSettingsSummary, kAccess_ScriptingThread,
                   "The exporter settings summary of this preset.");
    AddEventTypeConstant(items, kEventType_QencPresetRequestExporterSettingsSummarySuccess,
                         "Request exporter settings summary succeeded event type",
                         "An event with this type is propagated if a request for exporter settings summary succeeded");
    AddEventTypeConstant(items, kEventType_QencPresetRequestExporterSettingsSummaryError,
                         "Request exporter settings summary failed event type",
                         "An event with this type is propagated if a request for exporter settings summary failed");
}

// The summary arrives as finished text and is stored as it is, unlike the channel configuration,
// which is kept structured and turned into text on reading.
void QencExporterSettingsSummaryEvent::SetExporterSettingsSummary(const zvcore::UTF16String& summary)
{
    Assign(summary_, summary);
}

// AddMultitrackDocumentToQueueEvent ----------------------------------------------------------------

const std::string AddMultitrackDocumentToQueueEvent::kEventType_QencServerAddMultitrackDocumentToQueueSuccess =
    "AddMultitrackDocumentToQueueEvent.AddMultitrackDocumentToQueue.Success";
// The prefix of both type strings is the C++ class name, which differs from the script class name
// returned by GetClassname.
const std::string AddMultitrackDocumentToQueueEvent::kEventType_QencServerAddMultitrackDocumentToQueueError =
    "AddMultitrackDocumentToQueueEvent.AddMultitrackDocumentToQueue.Error";

AddMultitrackDocumentToQueueEvent::AddMultitrackDocumentToQueueEvent() : zvscripting::ScriptEventObject(GetClassname()) {}
AddMultitrackDocumentToQueueEvent::AddMultitrackDocumentToQueueEvent(const AddMultitrackDocumentToQueueEvent& other) =
    default;
AddMultitrackDocumentToQueueEvent::~AddMultitrackDocumentToQueueEvent() = default;

// The script name starts with Qenc, while the C++ class and the event type strings do not. The
// Remarks of the queue methods in QencServerObject use this prefixed name, so a change here must
// be carried into those texts.
const char* AddMultitrackDocumentToQueueEvent::GetClassname() { return "QencAddMultitrackDocumentToQueueEvent"; }

const char* AddMultitrackDocumentToQueueEvent::GetDescription()
{
    return "An event to inform about succes or failures of an add multitrack document to queue operation.";
}

// Unlike the other four events, this one hands over no requested data, only a message beside its
// type.
void AddMultitrackDocumentToQueueEvent::DefineObject()
{
    using T = AddMultitrackDocumentToQueueEvent;
    Items<T> items;
    items.Property("message", &T::GetMessage, kAccess_ScriptingThread,
                   "Provides additional information for this event, esspecially in the case of an error.");
    AddEventTypeConstant(items, kEventType_QencServerAddMultitrackDocumentToQueueSuccess,
                         "Add to queue succeeded event type",
                         "An event with this type is propagated if a multitrack document was added to the Orvane Qenc "
                         "Encoder queue successfully");
    AddEventTypeConstant(items, kEventType_QencServerAddMultitrackDocumentToQueueError, "Add to queue failed event type",
                         "An event with this type is propagated if a multitrack document failed to be added to the "
                         "Orvane Qenc Encoder queue");
}

// Replaces the earlier message rather than adding to it, so several details have to be joined into
// one string before the call.
void AddMultitrackDocumentToQueueEvent::SetMessage(const zvcore::UTF16String& message) { Assign(message_, message); }

} // namespace hsc::dom
