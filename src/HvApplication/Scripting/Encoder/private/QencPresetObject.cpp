/*
 * Wraps one native encoder preset for scripts, giving its name and two requests: one for the audio
 * channel configuration and one for the exporter settings summary. Initialize has to set the
 * native preset before either request can be made. Both requests take the same path: a weak answer
 * goes to the preset, its callback queues an event on this object with a success or error type,
 * and a static setup function copies the result into that event.
 */
#include "Scripting/Encoder/QencPresetObject.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Encoder/QencEvents.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/events/ScriptEvents.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::QencPresetObject);

namespace hsc::dom {

using boost::placeholders::_1;
using boost::placeholders::_2;

// Both callbacks are created once and used again for each request of their kind. They hold a plain
// this, because a counted reference stored in the object's own members would keep it alive for
// good.
QencPresetObject::QencPresetObject()
    : AnsweringScriptObject(GetClassname()),
      channelConfigurationCallback_(boost::make_shared<ChannelConfigurationFunction>(
          boost::bind(&QencPresetObject::GetAudioChannelConfigurationCallback, this, _1, _2))),
      settingsSummaryCallback_(boost::make_shared<SettingsSummaryFunction>(
          boost::bind(&QencPresetObject::GetExporterSettingsSummaryCallback, this, _1, _2)))
{
}

// The preset is released before the two callbacks that were offered to it, so they still exist
// while this object's reference to it goes.
QencPresetObject::~QencPresetObject()
{
    preset_.reset();
    settingsSummaryCallback_.reset();
    channelConfigurationCallback_.reset();
}

const char* QencPresetObject::GetClassname() { return "QencPreset"; }

const char* QencPresetObject::GetDescription() { return "QencPreset represents a single preset of Orvane Qenc Encoder"; }

void QencPresetObject::DefineObject()
{
    using namespace zvscripting;
    using T = QencPresetObject;
    definition::Items<T> items;
    items.Property("name", &T::GetName, kAccess_ScriptingThread, "The name of this preset.");
    items.Method("requestAudioChannelConfiguration", &T::RequestAudioChannelConfiguration, kAccess_ScriptingThread,
                 "Request the audio channel configuration of this preset from Qenc.")
        .Remarks("Request the audio channel configuration of this preset from Qenc. An event with type "
                 "QencAudioChannelConfigurationEvent.EVENT_RequestAudioChannelConfigurationSuccess or "
                 "QencAudioChannelConfigurationEvent.EVENT_RequestAudioChannelConfigurationError will be sent to "
                 "notify about success or failure.");
    items.Method("requestExporterSettingsSummary", &T::RequestExporterSettingsSummary, kAccess_ScriptingThread,
                 "Request the exporter settings summary of this preset from Qenc.Request the exporter settings "
                 "summary of this preset from Qenc. An event with type "
                 "QencExporterSettingsSummaryEvent.EVENT_RequestExporterSettingsSummarySuccess or "
                 "QencExporterSettingsSummaryEvent.EVENT_RequestExporterSettingsSummaryError will be sent to notify "
                 "about success or failure.")
        .Remarks(nullptr);
    items.AddObjectFlag(kObjectFlag_EventTarget);
}

void QencPresetObject::Initialize(const boost::intrusive_ptr<hmc::qencsupport::Preset>& preset) { preset_ = preset; }

// Gives an empty name before Initialize or after it was given a null preset, so reading the
// property needs no check by the caller.
zvcore::UTF16String QencPresetObject::GetName() const { return preset_ ? preset_->GetName() : zvcore::UTF16String(); }

// Returns false without asking when there is no preset, and then no event follows. True means only
// that the request was passed on, even if the answer later turns out to be an error.
bool QencPresetObject::RequestAudioChannelConfiguration()
{
    if (!preset_)
        return false;
    preset_->GetAudioChannelConfiguration(MakeWeakAnswer(channelConfigurationCallback_));
    return true;
}

// Follows the same rule as the channel configuration request but uses its own callback, so the two
// kinds of request can be open at the same time and their answers stay apart.
bool QencPresetObject::RequestExporterSettingsSummary()
{
    if (!preset_)
        return false;
    preset_->GetExporterSettingsSummary(MakeWeakAnswer(settingsSummaryCallback_));
    return true;
}

// The success flag selects only the event type. The configuration is copied into the bound setup
// call in both cases, so it outlives the reference passed in here.
void QencPresetObject::GetAudioChannelConfigurationCallback(bool success,
                                                           const zvmediatypes::AudioChannelConfiguration& configuration)
{
    // The event is queued on this object as its target, which is why scripts listen on the preset
    // and not on the server.
    const zvscripting::ScriptObjectPtr self(this);
    using E = QencAudioChannelConfigurationEvent;
    zvscripting::events::QueueEvent(self, E::GetClassname(),
                                    success ? E::kEventType_QencPresetRequestAudioChannelConfigurationSuccess
                                            : E::kEventType_QencPresetRequestAudioChannelConfigurationError,
                                    boost::bind(&QencPresetObject::OnSetupAudioChannelConfigurationEvent, _1, configuration));
}

// The summary is copied by the bind as well, since the setup call may use it after this function
// has returned.
void QencPresetObject::GetExporterSettingsSummaryCallback(bool success, const zvcore::UTF16String& summary)
{
    const zvscripting::ScriptObjectPtr self(this);
    using E = QencExporterSettingsSummaryEvent;
    zvscripting::events::QueueEvent(self, E::GetClassname(),
                                    success ? E::kEventType_QencPresetRequestExporterSettingsSummarySuccess
                                            : E::kEventType_QencPresetRequestExporterSettingsSummaryError,
                                    boost::bind(&QencPresetObject::OnSetupExporterSettingsSummaryEvent, _1, summary));
}

// An event of another class, or a null one, fails the cast and is left unfilled.
void QencPresetObject::OnSetupAudioChannelConfigurationEvent(
    const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
    const zvmediatypes::AudioChannelConfiguration& configuration)
{
    if (auto* answer = dynamic_cast<QencAudioChannelConfigurationEvent*>(event.get()))
        answer->SetAudioChannelConfiguration(configuration);
}

// Being bound without an object, this function gets all it needs from its arguments: the event
// from the queue and the summary from the bind.
void QencPresetObject::OnSetupExporterSettingsSummaryEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                                           const zvcore::UTF16String& summary)
{
    if (auto* answer = dynamic_cast<QencExporterSettingsSummaryEvent*>(event.get()))
        answer->SetExporterSettingsSummary(summary);
}

} // namespace hsc::dom
