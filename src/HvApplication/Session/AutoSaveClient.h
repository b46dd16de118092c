#pragma once
// The base of the objects that write background copies of documents of one kind. Per open
// document it keeps the time of the last save and one pending timed call; when the call fires the
// auto-save manager decides whether a save may run and calls back into SaveDocument and
// OnDocumentSaved. What is written, where and how often is the concrete client's business.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/signals2/connection.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/threads/AsyncExecutor.h"
#include "zvcore/threads/QueueOnlyOnce.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace app {

class Document;
namespace session {
class SessionUIState;
}

class AutoSaveClient : public zvcore::utility::RefCountedObject {
public:
    using DocumentPtr = boost::intrusive_ptr<Document>;
    using SessionUIStatePtr = boost::intrusive_ptr<session::SessionUIState>;

    /// One registered document.
    struct DocumentInfo {
        zvcore::utility::Guid documentID;
        /// Runs the manager's OnProcessDocument; replaced on every scheduling, which drops the
        /// call it replaces.
        boost::shared_ptr<zvcore::threads::QueueOnlyOnce> pendingCall;
        /// Set at creation, by a dirty-state change and by OnDocumentSaved; cleared by a save.
        bool needsSave = true;
        /// Only for a dirty-state-driven client.
        boost::signals2::scoped_connection dirtyStateConnection;
        boost::signals2::scoped_connection removalConnection;
        /// Milliseconds of the high-precision clock; 0 until the first save.
        int64_t lastSaveTime = 0;
        /// The client whose slots and pending call the record carries.
        const AutoSaveClient* owner = nullptr;
    };
    using DocumentInfoPtr = boost::shared_ptr<DocumentInfo>;

    /// Records are ordered by the identifier read as two signed 64-bit halves in the in-memory
    /// layout of a GUID (little-endian fields), the first half first.
    struct DocumentOrder {
        bool operator()(const zvcore::utility::Guid& a, const zvcore::utility::Guid& b) const;
    };
    using DocumentMap = std::map<zvcore::utility::Guid, DocumentInfoPtr, DocumentOrder>;

    /// Bounds of the time between two saves of one document, whatever a client's setting says.
    static constexpr int kMinimumInterval = 1000;

    AutoSaveClient();
    /// The copy shares the records (and the executor) of `other`. A record that outlives the
    /// client that made it stops listening to its document.
    AutoSaveClient(const AutoSaveClient& other);
    AutoSaveClient& operator=(const AutoSaveClient&) = delete;
    ~AutoSaveClient() override;

    // What a concrete client says about itself.
    /// The kind of document handled, compared with Document::GetType.
    virtual const zvcore::utility::Guid& GetDocumentType() const = 0;
    /// Read from the client's setting on every attempt.
    virtual bool IsEnabled() = 0;
    /// The status text and duration left by the last save (empty text: nothing to show).
    virtual void GetStatusMessage(zvcore::UTF16String& message, double& seconds) = 0;
    /// True: follows the document's dirty state and is not re-armed after a reported save.
    /// False: re-armed one interval after every attempt.
    virtual bool IsDirtyStateDriven() = 0;
    /// The client's name in trace lines.
    virtual const char* GetName() = 0;
    /// Milliseconds between two saves of one document; used bounded (BoundInterval).
    virtual int GetInterval() = 0;
    /// What the last attempt failed at, naming the file and the cause; empty when it wrote its
    /// file or wrote nothing for want of a reason to (nothing to show).
    const zvcore::UTF16String& GetFailureMessage() const { return failureMessage_; }

protected:
    /// Writes one save; true when something was written.
    virtual bool DoSaveDocument(const DocumentPtr& document, const SessionUIStatePtr& viewState, bool firstSave) = 0;
    /// Runs after every processed attempt; nothing in the base.
    virtual void DoDocumentSaved(bool saved, const zvcore::utility::Guid& documentID);
    /// Set by DoSaveDocument for a write that failed; cleared before each attempt.
    void SetFailureMessage(zvcore::UTF16String message) { failureMessage_ = std::move(message); }

public:
    /// Replaces the executor the scheduled calls run on. Set before RegisterDocuments.
    void SetExecutor(const zvcore::threads::AsyncExecutorPtr& executor);
    /// Makes a record for each document of the client's type that has none and schedules it.
    /// Main thread.
    void RegisterDocuments(const std::vector<DocumentPtr>& documents);
    /// Saves the registered, open document; false when there is no record, the document is not
    /// open or DoSaveDocument wrote nothing.
    bool SaveDocument(const zvcore::utility::Guid& documentID, const SessionUIStatePtr& viewState);
    /// The outcome of one attempt: schedules the next one unless a dirty-state-driven client
    /// saved, then runs DoDocumentSaved.
    void OnDocumentSaved(bool saved, const zvcore::utility::Guid& documentID);
    /// True when one holder alone keeps the client (normally the manager) and no call is pending.
    bool CouldDelete() const;

    // Queries.
    size_t GetDocumentCount() const { return documents_.size(); }
    /// The record of the document; empty when it has none.
    DocumentInfoPtr FindDocumentInfo(const zvcore::utility::Guid& documentID) const;

    /// `milliseconds` within kMinimumInterval .. INT_MAX (not a number: the minimum).
    static int BoundInterval(double milliseconds);
    /// Milliseconds of an interval set in minutes, bounded; a negative or non-finite setting
    /// means `defaultMinutes`.
    static int IntervalFromMinutes(double minutes, double defaultMinutes);
    /// The high-precision clock in whole milliseconds, as the records keep it.
    static int64_t Now();

private:
    class HoldingExecutor;

    void OnDocumentClose(const zvcore::utility::Guid& documentID, const std::vector<DocumentPtr>& removed);
    void OnDocumentDirtyStateChanged(bool, bool, const zvcore::utility::Guid& documentID);
    void ScheduleDocument(const DocumentInfoPtr& info);

    DocumentMap documents_;
    zvcore::threads::AsyncExecutorPtr executor_;
    /// Posts to executor_ with a reference to this client riding along each call.
    boost::shared_ptr<HoldingExecutor> holdingExecutor_;
    zvcore::UTF16String failureMessage_;
};

using AutoSaveClientPtr = boost::intrusive_ptr<AutoSaveClient>;

} // namespace app
