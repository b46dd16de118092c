/*
 * Decides when a client may save a document and carries the attempt through to its follow-up.
 * Documents reach the clients either when a client is added or later through the documents-added
 * signal; each client then schedules its own calls, which come back to OnProcessDocument. That
 * method checks permission, has the client save, shows the outcome and hands the result back so
 * the client can plan its next attempt. Initialize must run before AddClient, and Terminate ends
 * the cycle by shutting the shared executor down and letting the clients go.
 */
#include "Session/AutoSaveManager.h"

#include <exception>
#include <string>

#include "Document/Document.h"
#include "Document/DocumentManager.h"
#include "Document/DocumentManagerSignals.h"
#include "SessionRecords/SessionUIState.h"
#include "Transport/Transport.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/logging/StructuredLogger.h"
#include "zvcore/threads/Threads.h"
#include "zvplayer/Player.h"

namespace app {

using zvcore::utility::Guid;

namespace {

const zvcore::debug::TraceChannel& ProcessTrace()
{
    static const zvcore::debug::TraceChannel trace("app::AutoSave", 6);
    return trace;
}

// Gives null off the main thread, because the adaptor is bound to the event loop current at the
// call. Initialize then makes the executor itself.
boost::shared_ptr<zvcore::threads::AsyncEventLoopAdaptor> AdaptMainEventLoop()
{
    if (!HV_ASSERT_MAIN_THREAD())
        return nullptr;
    return zvcore::threads::AdaptCurrentEventLoopAsExecutor(true);
}

// Rethrows the stored exception to get its type back. The text is copied into the returned string
// while the exception is still alive.
std::string DescribeException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown exception";
    }
}

// A failed save is logged and traced; the host and the other documents go on.
void ReportFailure(const char* what, const Guid& documentID, AutoSaveClient& client, std::exception_ptr error)
{
    const std::string text = std::string(what) + " of document {" + documentID.AsStdString() + "} for " +
                             client.GetName() + " failed: " + DescribeException(error);
    zvcore::logging::Log(zvcore::logging::LogLevel::Error, "app::AutoSave", text);
    static const zvcore::debug::TraceChannel trace("app::AutoSave", 6);
    trace(text);
}

} // namespace

AutoSaveManager& AutoSaveManager::GetInstance()
{
    static AutoSaveManager instance(AdaptMainEventLoop());
    return instance;
}

AutoSaveManager::AutoSaveManager(const boost::shared_ptr<zvcore::threads::AsyncEventLoopAdaptor>& executor)
    : executor_(executor)
{
}

AutoSaveManager::~AutoSaveManager()
{
    if (initialized_)
        Terminate();
    displayStatus_.clear();
    getViewState_.clear();
    canAutoSave_.clear();
    clients_.clear();
    executor_.reset();
    documentsAddedConnection_.disconnect();
}

void AutoSaveManager::Initialize()
{
    if (initialized_ || !HV_ASSERT_MAIN_THREAD())
        return;
    // An executor that Terminate shut down is replaced here, so auto-save can be started again
    // afterwards.
    if (!executor_ || executor_->IsShutDown())
        executor_ = zvcore::threads::AdaptCurrentEventLoopAsExecutor(true);
    initialized_ = true;
    documentsAddedConnection_ = DocumentManager::Get().GetDocumentsAddedSignal().connect(
        [this](const std::vector<boost::intrusive_ptr<Document>>& documents) { OnRegisterDocuments(documents); });
}

void AutoSaveManager::Terminate()
{
    if (!initialized_)
        return;
    // Cleared before anything is torn down: from here on OnProcessDocument and AddClient return at
    // once, even if releasing a client leads back into them.
    initialized_ = false;
    if (executor_)
        executor_->Shutdown();
    // Clients go in the reverse of the order they were added.
    while (!clients_.empty()) {
        // Out of the list before it goes, so nothing it runs on the way out finds it there.
        AutoSaveClientPtr last = std::move(clients_.back());
        clients_.pop_back();
        last.reset();
    }
    documentsAddedConnection_.disconnect();
}

void AutoSaveManager::AddClient(const AutoSaveClientPtr& client)
{
    if (!client || !initialized_)
        return;
    clients_.push_back(client);
    // The executor has to be set before documents are registered: registering schedules each new
    // document, and a client without an executor schedules nothing.
    client->SetExecutor(executor_);
    // Covers documents that are already open; the signal connected in Initialize brings only those
    // added later.
    client->RegisterDocuments(DocumentManager::Get().GetDocumentsForType(client->GetDocumentType()));
}

void AutoSaveManager::SetCanAutoSaveFunction(const CanAutoSaveFunction& function) { canAutoSave_ = function; }

void AutoSaveManager::SetGetViewStateFunction(const GetViewStateFunction& function) { getViewState_ = function; }

void AutoSaveManager::SetDisplayStatusFunction(const DisplayStatusFunction& function) { displayStatus_ = function; }

void AutoSaveManager::SetDisplayFailureFunction(const DisplayFailureFunction& function) { displayFailure_ = function; }

void AutoSaveManager::OnRegisterDocuments(const std::vector<boost::intrusive_ptr<Document>>& documents)
{
    // A client registering may not change the list, but keep to a copy all the same.
    const std::vector<AutoSaveClientPtr> clients = clients_;
    for (const AutoSaveClientPtr& client : clients)
        client->RegisterDocuments(documents);
}

bool AutoSaveManager::CanSave(const Guid& documentID)
{
    const boost::intrusive_ptr<zvplayer::Player> player = Transport::Get().GetPlayer();
    // No player counts as idle. Playing or recording refuses the save, and the document is tried
    // again an interval later.
    const bool transportIdle = !(player && (player->IsPlaying() || player->IsRecording()));
    // The host is asked whatever the transport says.
    const bool hostAllows = canAutoSave_ ? canAutoSave_(documentID) : true;
    return transportIdle && hostAllows;
}

void AutoSaveManager::OnProcessDocument(const Guid& documentID, const AutoSaveClientPtr& client)
{
    if (!initialized_ || !client)
        return;
    if (ProcessTrace().Enabled())
        ProcessTrace()("Process document {" + documentID.AsStdString() + "} for " + client->GetName());

    // The client is handed a view state in either case: without a host function, or when it
    // returns null, an empty one stands in.
    AutoSaveClient::SessionUIStatePtr viewState = getViewState_ ? getViewState_() : nullptr;
    if (!viewState)
        viewState = new session::SessionUIState;

    // Whether the save was written is the client's answer alone; the display callback only
    // decides whether a status is shown.
    bool saved = false;
    try {
        // The order matters: a disabled client stops the chain before the host is asked, and
        // nothing is written unless CanSave agrees.
        saved = client->IsEnabled() && CanSave(documentID) && client->SaveDocument(documentID, viewState);
    } catch (...) {
        ReportFailure("Auto-save", documentID, *client, std::current_exception());
        saved = false;
    }
    if (!saved) {
        try {
            const zvcore::UTF16String failure = client->GetFailureMessage();
            if (!failure.empty()) {
                zvcore::logging::Log(zvcore::logging::LogLevel::Error, "app::AutoSave", zvcore::UTF16to8(failure));
                if (displayFailure_)
                    displayFailure_(failure);
            }
        } catch (...) {
            ReportFailure("Failure display", documentID, *client, std::current_exception());
        }
    }
    if (saved && displayStatus_) {
        try {
            zvcore::UTF16String message;
            double seconds = 0.0;
            client->GetStatusMessage(message, seconds);
            if (!message.empty())
                displayStatus_(message, seconds);
        } catch (...) {
            ReportFailure("Status display", documentID, *client, std::current_exception());
        }
    }
    try {
        // Runs after refused, failed and throwing saves too, since this call is what schedules the
        // next attempt. With an interval of 300000 ms, a refusal at clock time 100000 sets the
        // next try for about 400000. After a successful save, a client driven by dirty state
        // schedules nothing here and waits for the document to change.
        client->OnDocumentSaved(saved, documentID);
    } catch (...) {
        ReportFailure("Completion", documentID, *client, std::current_exception());
    }
}

} // namespace app
