/*
 * Wraps one native encoder format for scripts, giving its name and extension and a way to ask for
 * its presets. Initialize must supply the native format first; until then the texts are empty and
 * requests are refused. A request passes a weak answer to the format, the callback queues a
 * QencPresetsEvent on this object, and the setup step turns the native presets into script
 * objects.
 */
#include "Scripting/Encoder/QencFormatObject.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Encoder/QencEvents.h"
#include "Scripting/Encoder/QencPresetObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/events/ScriptEvents.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::QencFormatObject);

namespace hsc::dom {

namespace {

// Wraps the presets in their given order. A preset whose script object cannot be created is left
// out, so the result may be shorter than the input: three presets with one failed creation give
// two objects. An empty list gives an empty list.
ScriptObjectList MakePresetObjects(const hmc::qencsupport::PresetList& presets)
{
    ScriptObjectList objects;
    objects.reserve(presets.size());
    for (const hmc::qencsupport::Preset::Ptr& preset : presets) {
        const boost::intrusive_ptr<QencPresetObject> object = zvscripting::factory::CreateObject<QencPresetObject>();
        if (!object)
            continue;
        object->Initialize(preset);
        objects.push_back(object);
    }
    return objects;
}

} // namespace

// The callback is bound to a plain this. A counted reference would make the object own itself
// through its own member, and its count would never reach zero.
QencFormatObject::QencFormatObject()
    : AnsweringScriptObject(GetClassname()),
      presetsCallback_(boost::make_shared<PresetsFunction>(
          boost::bind(&QencFormatObject::GetPresetsCallback, this, boost::placeholders::_1, boost::placeholders::_2,
                      boost::placeholders::_3, boost::placeholders::_4)))
{
}

// The native format is let go first, while the callback member still exists, and the callback
// after it.
QencFormatObject::~QencFormatObject()
{
    format_.reset();
    presetsCallback_.reset();
}

const char* QencFormatObject::GetClassname() { return "QencFormat"; }

const char* QencFormatObject::GetDescription() { return "QencFormat represents a format of the Orvane Qenc Encoder"; }

void QencFormatObject::DefineObject()
{
    using namespace zvscripting;
    using T = QencFormatObject;
    definition::Items<T> items;
    items.Property("name", &T::GetName, kAccess_ScriptingThread, "The name of this format.");
    items.Property("extension", &T::GetExtension, kAccess_ScriptingThread,
                   "The file name extension used by this format.");
    items.Method("requestPresets", &T::RequestPresets, kAccess_ScriptingThread,
                 "Request the available presets for this format from Qenc.")
        .Remarks("Request the available user, match source and system presets for this format from Orvane Qenc "
                 "Encoder. An event with type QencPresetsEvent.EVENT_RequestPresetsSuccess or "
                 "QencPresetsEvent.EVENT_RequestPresetsError will be sent to notify about success or failure.");
    items.AddObjectFlag(kObjectFlag_EventTarget);
}

void QencFormatObject::Initialize(const boost::intrusive_ptr<hmc::qencsupport::Format>& format) { format_ = format; }

zvcore::UTF16String QencFormatObject::GetName() const { return format_ ? format_->GetName() : zvcore::UTF16String(); }

zvcore::UTF16String QencFormatObject::GetExtension() const
{
    return format_ ? format_->GetExtension() : zvcore::UTF16String();
}

// False means that no format was set and no event will follow from this call. True says only that
// the request was handed on; success or failure comes later with the event.
bool QencFormatObject::RequestPresets()
{
    if (!format_)
        return false;
    format_->GetPresets(MakeWeakAnswer(presetsCallback_));
    return true;
}

// The bind stores copies of the three lists, so the setup step does not depend on the caller's
// references staying valid.
void QencFormatObject::GetPresetsCallback(bool success, const PresetList& user, const PresetList& matchSource,
                                          const PresetList& system)
{
    const zvscripting::ScriptObjectPtr self(this);
    using E = QencPresetsEvent;
    zvscripting::events::QueueEvent(self, E::GetClassname(),
                                    success ? E::kEventType_QencFormatRequestPresetsSuccess
                                            : E::kEventType_QencFormatRequestPresetsError,
                                    boost::bind(&QencFormatObject::OnSetupPresetsEvent, boost::placeholders::_1, user,
                                                matchSource, system));
}

// Runs with the event to be filled. If the event is of another class, it is left as it is. Script
// objects for the presets are created only here, not in the callback.
void QencFormatObject::OnSetupPresetsEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                           const PresetList& user, const PresetList& matchSource,
                                           const PresetList& system)
{
    auto* answer = dynamic_cast<QencPresetsEvent*>(event.get());
    if (!answer)
        return;
    answer->SetUserPresets(MakePresetObjects(user));
    answer->SetMatchSourcePresets(MakePresetObjects(matchSource));
    answer->SetSystemPresets(MakePresetObjects(system));
}

} // namespace hsc::dom
