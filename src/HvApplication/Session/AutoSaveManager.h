#pragma once
// Drives the background saving of open documents: holds the auto-save clients, offers them the
// documents the document manager adds, and when a client's scheduled call for a document fires
// decides whether a save may run now (not while the transport plays or records, not against the
// host's veto), has the client save, shows its status through the host and hands the outcome back
// to the client. Everything runs on the main thread; scheduled calls go to the main event loop.

#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "Session/AutoSaveClient.h"
#include "zvcore/UTF16String.h"
#include "zvcore/threads/AsyncEventLoopAdaptor.h"
#include "zvcore/utility/Guid.h"

namespace app {

class Document;

class AutoSaveManager : private boost::noncopyable {
public:
    using CanAutoSaveFunction = boost::function<bool(const zvcore::utility::Guid&)>;
    using GetViewStateFunction = boost::function<AutoSaveClient::SessionUIStatePtr()>;
    using DisplayStatusFunction = boost::function<void(const zvcore::UTF16String&, double)>;
    using DisplayFailureFunction = boost::function<void(const zvcore::UTF16String&)>;

    /// Made on the first call, which belongs on the main thread: its event loop becomes the
    /// executor. A first call from another thread is reported and gets a manager without one;
    /// Initialize on the main thread adapts the loop then.
    static AutoSaveManager& GetInstance();

    explicit AutoSaveManager(const boost::shared_ptr<zvcore::threads::AsyncEventLoopAdaptor>& executor);
    virtual ~AutoSaveManager();

    /// Starts listening to the documents the document manager adds; again: nothing. After a
    /// Terminate the event loop is adapted afresh, since the old adaptor was shut down. Main thread.
    void Initialize();
    /// Shuts the executor down (calls still waiting are dropped), releases the clients from the
    /// last to the first and stops listening; again: nothing.
    void Terminate();
    bool IsInitialized() const { return initialized_; }

    /// Appends the client (ignored when null or not initialised), hands it the executor and
    /// registers the open documents of its type with it.
    void AddClient(const AutoSaveClientPtr& client);
    size_t GetClientCount() const { return clients_.size(); }
    /// The client at `index` in the order added; null beyond the last.
    AutoSaveClientPtr GetClient(size_t index) const { return index < clients_.size() ? clients_[index] : nullptr; }

    // Host callbacks; an empty function removes one.
    /// May veto the auto-save of a document (false: not now). None: no veto.
    void SetCanAutoSaveFunction(const CanAutoSaveFunction& function);
    /// The current view state of the sessions. None: a default state.
    void SetGetViewStateFunction(const GetViewStateFunction& function);
    /// Shows a client's status message; "@0" in it stands for the seconds. None: nothing shown.
    void SetDisplayStatusFunction(const DisplayStatusFunction& function);
    /// Tells of a failed save (the client's GetFailureMessage). None: it is only logged.
    void SetDisplayFailureFunction(const DisplayFailureFunction& function);

private:
    friend class AutoSaveClient;

    void OnRegisterDocuments(const std::vector<boost::intrusive_ptr<Document>>& documents);
    bool CanSave(const zvcore::utility::Guid& documentID);
    /// The target of every scheduled call.
    void OnProcessDocument(const zvcore::utility::Guid& documentID, const AutoSaveClientPtr& client);

    bool initialized_ = false;
    boost::signals2::scoped_connection documentsAddedConnection_;
    boost::shared_ptr<zvcore::threads::AsyncEventLoopAdaptor> executor_;
    std::vector<AutoSaveClientPtr> clients_;
    CanAutoSaveFunction canAutoSave_;
    GetViewStateFunction getViewState_;
    DisplayStatusFunction displayStatus_;
    DisplayFailureFunction displayFailure_;
};

} // namespace app
