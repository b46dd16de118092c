/*
 * Gives scripts a connection to the encoder, with calls to connect, disconnect, list formats and
 * queue multitrack documents. Answers come back through callbacks that queue events on this
 * object. Format requests pass their own weak answer with each call, while connection changes all
 * come through one callback given to the server member at construction. For those, Connect and
 * Disconnect each store a pending work token in a queue guarded by a mutex, and each reported
 * state change releases the oldest one.
 */
#include "Scripting/Encoder/QencServerObject.h"

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Documents/DocumentProxy.h"
#include "Scripting/Encoder/QencEvents.h"
#include "Scripting/Encoder/QencFormatObject.h"
#include "Scripting/Encoder/QencPresetObject.h"
#include "hbe/scripting/TandrelConnectionEvent.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/events/ScriptEvents.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::QencServerObject);

namespace hsc::dom {

using boost::placeholders::_1;
using boost::placeholders::_2;

// server_ is built from connectionStateCallback_, so that member must be declared before it in the
// class, whatever the order written here. The state callback is handed over once for the life of
// the connection, since Connect and Disconnect pass none. The callbacks hold a plain this to avoid
// a cycle that would keep the object alive.
QencServerObject::QencServerObject()
    : AnsweringScriptObject(GetClassname()),
      connectionStateCallback_(boost::make_shared<ConnectionStateFunction>(
          boost::bind(&QencServerObject::OnConnectionStatusChanged, this, _1))),
      formatsCallback_(
          boost::make_shared<FormatsFunction>(boost::bind(&QencServerObject::GetFormatsCallback, this, _1, _2))),
      channelConfigurationCallback_(boost::make_shared<QueueConfigurationFunction>(
          boost::bind(&QencServerObject::GetAudioChannelConfigurationCallback, this, _1, _2, boost::placeholders::_3,
                      boost::placeholders::_4, boost::placeholders::_5, boost::placeholders::_6,
                      boost::placeholders::_7))),
      queueCompletedCallback_(boost::make_shared<QueueCompletionFunction>(
          boost::bind(&QencServerObject::ExportWithQencCompletedCallback, this, _1))),
      server_(MakeLastingWeakAnswer(connectionStateCallback_))
{
}

QencServerObject::~QencServerObject()
{
    // A state change told while the connection goes finds no holder.
    connectionStateCallback_.reset();
}

const char* QencServerObject::GetClassname() { return "QencServer"; }

const char* QencServerObject::GetDescription() { return "QencServer represents a Tandrel connection to Orvane Qenc Encoder"; }

// Publishes the script interface. The object is flagged as an event target because its answers are
// queued as events on itself.
void QencServerObject::DefineObject()
{
    using namespace zvscripting;
    using T = QencServerObject;
    definition::Items<T> items;
    items.Property("isInstalled", &T::IsInstalled, kAccess_ScriptingThread | kItem_Excluded | kItemFlag_Flagged,
                   "Check whether Qenc is installed on your system.");
    items.Method("connect", &T::Connect, kAccess_ScriptingThread, "Connect to Qenc.")
        .Remarks("Connect to Qenc. An event with type TandrelConnectionEvent.EVENT_CONNECTION will be sent to notify "
                 "about success or failure.");
    items.Method("disconnect", &T::Disconnect, kAccess_ScriptingThread, "Disconnect from Qenc.");
    items.Method("requestFormats", &T::RequestFormats, kAccess_ScriptingThread,
                 "Request the available formats from Qenc.")
        .Remarks("Request the available formats from Qenc. An event with type "
                 "QencFormatsEvent.EVENT_REQUESTFORMATS_SUCCESS or QencFormatsEvent.EVENT_REQUESTFORMATS_ERROR will "
                 "be sent to notify about success or failure.");
    // The parameter entries follow the argument order of the method. Object parameters take their
    // class name from GetClassname, so renaming a script class carries over without an edit here.
    items.Method("addMultitrackDocumentToQueue", &T::AddMultitrackDocumentToQueue,
                 kAccess_ScriptingThread | kItem_Excluded,
                 "Add the master track of a multitrack document to the Qenc queue.",
                 ParameterType<ScriptObjectPtr>(DocumentProxy::GetClassname(), "multitrackDocument"),
                 ParameterType<ScriptObjectPtr>(QencPresetObject::GetClassname(), "preset"),
                 ParameterType<zvcore::UTF16String>("temporaryFilesDir"),
                 ParameterType<zvcore::UTF16String>("outputFile"))
        .Remarks("Add the master track of a multitrack document to the Qenc queue. Beside the final output file, you "
                 "have to specify a directory to store temporary wave files as well as the temporary project file. "
                 "The temporary files will be deleted by Qenc after the export has been completed. An event with "
                 "type QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_SUCCESS or "
                 "QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_ERROR will be sent to "
                 "notify about success or failure.");
    // The routing array comes second, before the preset, so the arguments after the document are
    // one place further along than in the method above. Its entries are declared as plain object
    // pointers without a class name.
    items.Method("addMultitrackDocumentAndRoutingToQueue", &T::AddMultitrackDocumentAndRoutingToQueue,
                 kAccess_ScriptingThread, "Add the selected tracks of a multitrack document to the Qenc queue.",
                 ParameterType<ScriptObjectPtr>(DocumentProxy::GetClassname(), "multitrackDocument"),
                 ParameterType<std::vector<ScriptObjectPtr>>("trackRouting"),
                 ParameterType<ScriptObjectPtr>(QencPresetObject::GetClassname(), "preset"),
                 ParameterType<zvcore::UTF16String>("temporaryFilesDir"),
                 ParameterType<zvcore::UTF16String>("outputFile"))
        .Remarks("Add the selected tracks of a multitrack document to the Qenc queue. The routing information is "
                 "passed in as an array of tracks. The first track in the array will be routed to the first channels "
                 "in the output file. A channel can be left unassigned by adding null to the array \"trackRouting\". "
                 "Beside the final output file, you have to specify a directory to store temporary wave files as "
                 "well as the temporary project file. The temporary files will be deleted by Qenc after the export "
                 "has been completed. An event with type "
                 "QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_SUCCESS or "
                 "QencAddMultitrackDocumentToQueueEvent.EVENT_ADDMULTITRACKDOCUMENTTOQUEUE_ERROR will be sent to "
                 "notify about success or failure.");
    items.AddObjectFlag(kObjectFlag_EventTarget);
}

// Asks a static function of the server class, so the answer does not depend on server_ or on
// whether it is connected.
bool QencServerObject::IsInstalled() const { return hmc::qencsupport::Server::IsInstalled(); }

// The return value is true whenever the call completes and says nothing about the connection
// itself, which is told by the state event. If the hold cannot be taken because the script run is
// out of memory, the exception leaves before the server is asked.
bool QencServerObject::Connect()
{
    AwaitStateAnswer();
    server_.Connect();
    return true;
}

// Takes a hold just as Connect does, because a disconnect is also answered by a state change.
// Calling both in a row leaves two tokens waiting.
bool QencServerObject::Disconnect()
{
    AwaitStateAnswer();
    server_.Disconnect();
    return true;
}

void QencServerObject::AwaitStateAnswer()
{
    // Held before the request: a connection may answer inside it.
    std::lock_guard lock(awaitedMutex_);
    // HoldRunForAnswer may throw, and it is evaluated before push_back, so a failure adds no
    // token. New tokens go to the back and are taken from the front.
    awaitedStates_.push_back(detail::HoldRunForAnswer());
}

// Stores nothing in awaitedStates_, which is kept for connection answers alone. True means the
// request was handed on; the formats arrive with a QencFormatsEvent.
bool QencServerObject::RequestFormats()
{
    server_.GetFormats(MakeWeakAnswer(formatsCallback_));
    return true;
}

// Handles both requested and unrequested state changes. With tokens A and B waiting from Connect
// and Disconnect, the first change releases A and the second B; a third finds the queue empty and
// only queues its event.
void QencServerObject::OnConnectionStatusChanged(bool connected)
{
    const zvscripting::ScriptObjectPtr self(this);
    // The event is queued before a token is released, so the run is still held while its answer is
    // being put in the queue. The server name is read now and copied into the bind.
    zvscripting::events::QueueEvent(self, TandrelConnectionEvent::GetClassname(),
                                    TandrelConnectionEvent::kEventType_ServerConnectionStateChanged,
                                    boost::bind(&QencServerObject::OnSetupConnectionEvent, _1, connected,
                                                server_.GetName()));
    // Declared before the lock so that it is destroyed after it: the token's release then runs
    // with the mutex already free and cannot block or re-enter this lock.
    zvscripting::threads::PendingWorkToken answered;
    std::lock_guard lock(awaitedMutex_);
    if (!awaitedStates_.empty()) {
        answered.swap(awaitedStates_.front());
        awaitedStates_.pop_front();
    }
}

// One event type serves both directions, so the connected value is what tells a listener whether
// the connection came up or went down.
void QencServerObject::OnSetupConnectionEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                              bool connected, const zvcore::UTF16String& name)
{
    if (auto* change = dynamic_cast<TandrelConnectionEvent*>(event.get())) {
        change->SetConnected(connected);
        change->SetName(name);
    }
}

// The list is copied into the bound setup call, and the success flag decides only the event type.
// A failed request therefore still sends an event, with whatever list was delivered.
void QencServerObject::GetFormatsCallback(bool success, const hmc::qencsupport::FormatList& formats)
{
    const zvscripting::ScriptObjectPtr self(this);
    using E = QencFormatsEvent;
    zvscripting::events::QueueEvent(self, E::GetClassname(),
                                    success ? E::kEventType_QencServerRequestFormatsSuccess
                                            : E::kEventType_QencServerRequestFormatsError,
                                    boost::bind(&QencServerObject::OnSetupFormatsEvent, _1, formats));
}

// Checks the event class before creating objects, so none are made for an event that cannot take
// them.
void QencServerObject::OnSetupFormatsEvent(const boost::intrusive_ptr<zvscripting::ScriptEventObject>& event,
                                           const hmc::qencsupport::FormatList& formats)
{
    auto* answer = dynamic_cast<QencFormatsEvent*>(event.get());
    if (!answer)
        return;
    ScriptObjectList objects;
    objects.reserve(formats.size());
    // Keeps the order of the native list but skips a format whose object cannot be created, so
    // positions may shift: if the second of three fails, the third becomes the second.
    for (const hmc::qencsupport::Format::Ptr& format : formats) {
        const boost::intrusive_ptr<QencFormatObject> object = zvscripting::factory::CreateObject<QencFormatObject>();
        if (!object)
            continue;
        // Must come before the object is handed out, because a format object without its native
        // format gives empty texts and refuses requests.
        object->Initialize(format);
        objects.push_back(object);
    }
    answer->SetFormats(objects);
}

} // namespace hsc::dom
