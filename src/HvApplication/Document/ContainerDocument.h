#pragma once
// The shell of a document made of other documents (a CD layout of audio files): it owns one asset
// of its own and refers to the documents it contains.
//
// Its busy state, progress and cancelling follow the current job of its own asset, a pending alert
// first. The busy and dirty notifications of the contained documents it connects to reach two
// operations of the kind. Its jobs are queued once, on its own asset, and registered as external
// jobs on the assets of every referenced document, so those show busy while the container works
// on them; errors and warnings of its own jobs become an alert. It keeps an auto-save file and the
// path it was opened from, and writes both into its crash-recovery record.
//
// Main thread, like every document.

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "Document/Document.h"
#include "Document/DocumentReferrer.h"

namespace app {

class ContainerDocument : public Document, public DocumentReferrer {
public:
    // Document.
    boost::intrusive_ptr<Asset> GetAsset() override;
    /// The asset's.
    int64_t GetDuration() const override;
    /// kBusyType_Alert while an alert is pending; else from the asset's current job: none,
    /// kBusyType_External for a job of another document, kBusyType_Processing for its own.
    BusyType GetBusyType() const override;
    bool IsBusy() const override;
    /// No current job.
    bool CanClose() const override;
    /// An asset and no current job.
    bool IsPlayable() const override;
    /// The current job's, truncated; 100 without one.
    unsigned int GetBusyProgress() const override;
    /// With an alert, or while there is a current job.
    bool IsBusyCancellable() const override;
    /// Clears a pending alert (answering it with true), leaving the job alone; else cancels the
    /// current job.
    void CancelBusy() override;
    /// The alert's message, else the current job's progress description.
    zvcore::UTF16String GetBusyDescription() const override;
    /// The current job's; 0 with an alert or without a job.
    double GetBusyTimeLeft() const override;
    /// The asset's.
    bool HasAudio() const override;
    /// Ends crash recovery, then releases the history.
    void SetDocumentReadyForClose() override;
    /// Ends the base's recovery file and deletes the auto-save file, but only one inside the
    /// recovery folder: the path may come from a recovery record, which could name any file.
    void DisableCrashRecovery() override;
    /// 0.
    int GetPriorityForClose() override;
    zvcore::filesupport::File GetAutoSaveFile() const override;
    /// Connects the completion (guarded by the document) in `group`, then
    /// StartContainerAsyncOperation. Nothing for a null operation.
    void StartAsyncOperation(AsyncOperationPtr operation, const AsyncCompletion& completion, int group) override;
    using Document::StartAsyncOperation;

    /// True.
    bool SetAutoSaveFile(const zvcore::filesupport::File& file);
    void SetOriginalFilePath(const zvcore::UTF16String& path);
    zvcore::UTF16String GetOriginalFilePath() const;

    /// SetupDeferredAsyncOperation, then StartDeferredAsyncOperation. Without an asset nothing can
    /// run the operation: it is cancelled, so a completion hears of its end.
    void StartContainerAsyncOperation(AsyncOperationPtr operation);
    /// Hands the operation to the own asset as a processing job and to the asset of every
    /// referenced document (in order) as an external job; queues nothing. Nothing without an
    /// operation or an asset.
    void SetupDeferredAsyncOperation(AsyncOperationPtr operation);
    /// Queues the own asset's current job (queue 0) when it has not started; a job that is queued
    /// or running already is left alone.
    void StartDeferredAsyncOperation();
    /// Some referenced document is busy with something of its own.
    bool IsAnyReferencedAssetBusy() const;

protected:
    /// `kindName` is the kind's crash-recovery identifier ("CDDocument"). Writes the first
    /// recovery record.
    ContainerDocument(boost::intrusive_ptr<Asset> asset, const zvcore::UTF16String& kindName);
    ~ContainerDocument() override;

    /// Follows the document's busy (where FollowsClipBusyState) and dirty notifications, replacing
    /// earlier connections to it. Nothing for null.
    virtual void ConnectToDocument(boost::intrusive_ptr<Document> document);
    /// False for a container whose ClipBusyStateChanged does nothing: its documents' busy
    /// notifications are not followed at all.
    virtual bool FollowsClipBusyState() const { return true; }
    /// Drops both connections; nothing for a document not connected.
    virtual void DisconnectFromDocument(boost::intrusive_ptr<Document> document);
    /// A contained document's busy state changed; `busy` is false while it is busy only with a job
    /// started from outside it (the container's own, say).
    virtual void ClipBusyStateChanged(boost::intrusive_ptr<Document> document, bool busy) = 0;
    virtual void ClipDirtyStateChanged(boost::intrusive_ptr<Document> document) = 0;

    /// Takes over a record SerializeOutForCrashRecovery wrote: identifier, auto-save file (unless
    /// an open document has that path), dirty state, the asset's specifier and the original path,
    /// and for a document never saved its name (through TakeUntitledName); then writes a new
    /// record. A record missing any but the name is ignored as a whole.
    void SerializeInAfterRecoveryFromCrash(const zvcore::proplist::PropList& list);
    /// A document never saved, recovered, takes back the name it had: its path, which would
    /// give one, is empty. Nothing by default.
    virtual void TakeUntitledName(const zvcore::UTF16String& name);

private:
    /// "UniqueID", "AutoSaveFile", "DirtyState", the asset's specifier, "OriginalFilePath", and
    /// "UntitledName" when the asset has no path.
    void SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const override;

    void OnJobProcessingStarted(AsyncOperationPtr job, bool isProcessingJob);
    void OnJobProcessingFinished(AsyncOperationPtr job, bool isProcessingJob);
    void OnClipBusyStateChanged(boost::intrusive_ptr<Document> document, bool busy);
    void OnClipDirtyStateChanged(bool before, bool now, Document* document);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
