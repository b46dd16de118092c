#pragma once
// The abstract base of every open document: identity, the undo history, alerts, busy and
// activation state, named parameter blobs, the crash-recovery writer, and the entry point through
// which the kinds run long back-end work as jobs of their asset, with a one-line status message.
//
// Documents live on the heap, held by boost::intrusive_ptr, and are used on the main thread.
// Their history actions may hold the document (state restorers do): SetDocumentReadyForClose
// releases the history, breaking that cycle, and is what the document manager calls on closing.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/slot.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AsyncOperation;
class MarkerContainer;
} // namespace hbe
namespace zvcore::filesupport {
class File;
}
namespace zvcore::proplist {
class PropList;
}
namespace zvplayer {
class Player;
}

namespace app {

class Asset;
class DocumentActivationStateChangedSignal;
class DocumentBusyStateChangedSignal;
class DocumentDirtyStateChangedSignal;
class DocumentNotifySignal;
class DocumentPlayPositionChangedSignal;
class DocumentStatusUpdatedSignal;
class DocumentTimeSelectionChangedSignal;
class MultiUndoer;

class Document : public zvcore::utility::RefCountedObject {
public:
    enum AlertType {
        kAlertType_None = 0,
        kAlertType_Error = 1,   ///< an error to report (a failed operation)
        kAlertType_Warning = 2, ///< an operation ended with warnings only
        kAlertType_Info = 3     ///< information or a question (OK/Cancel)
    };

    /// Set by the kinds.
    enum BusyType {
        kBusyType_None = 0,
        kBusyType_Processing = 1,        ///< the asset runs a processing job of the document
        kBusyType_GeneratingDisplay = 2, ///< the waveform's display data is being generated
        kBusyType_External = 3,          ///< the asset runs a job started from outside the document
        kBusyType_Preview = 4,           ///< the asset runs a preview job
        kBusyType_Alert = 5              ///< an alert is pending (reported ahead of job states)
    };

    /// Which kinds of change a history action makes, as a bit set; a dirty check asks with a mask.
    enum DirtyState {
        kDirtyState_None = 0,
        kDirtyState_Audio = 1,    ///< content
        kDirtyState_Metadata = 2, ///< properties only (names, colours, markers, metadata, ...)
        kDirtyState_Any = 3
    };

    /// Bits handed to the constructor; the base reads bit 0, the rest belong to the kinds.
    enum DocumentCreationFlags : unsigned int {
        kDocumentCreation_None = 0,
        kDocumentCreation_Dirty = 1 ///< the new document starts dirty
    };

    using AsyncOperationPtr = boost::intrusive_ptr<hbe::AsyncOperation>;
    using AsyncCompletion = boost::function<void(boost::intrusive_ptr<hbe::AsyncOperation>)>;
    /// Parameter blob keys are byte strings, compared byte by byte.
    using ParameterBlobKey = std::basic_string<unsigned char>;
    /// A status line and the tick count (HighPrecisionTime) at which it was set.
    using StatusMessage = std::pair<zvcore::UTF16String, uint64_t>;
    using DocumentSavedSlot = boost::signals2::slot<void(const zvcore::filesupport::File&)>;

    /// Called by the kinds' constructors with their crash-recovery identifier ("WaveDocument",
    /// ...). The history holds only the document-open action; the document is clean unless
    /// `flags` has kDocumentCreation_Dirty. The recovery writer goes to the folder of
    /// CrashRecoveryManager (none when it is empty).
    Document(const zvcore::UTF16String& recoveryID, DocumentCreationFlags flags);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The primary interface; each kind overrides a subset.
    ~Document() override;
    virtual const zvcore::utility::Guid& GetType() const = 0;
    /// May be null.
    virtual boost::intrusive_ptr<Asset> GetAsset() = 0;
    /// In samples.
    virtual int64_t GetDuration() const = 0;
    /// The sample rate of the asset's audio format; 0 without an asset.
    virtual int GetAudioSampleRate() const;
    /// The stored alert type.
    virtual AlertType GetAlertType() const;
    virtual BusyType GetBusyType() const;
    virtual bool IsBusy() const;
    /// Busy with something of its own: busy, and not only with a job started from outside.
    virtual bool IsBusyDirectly() const;
    virtual bool CanClose() const;
    /// Fires the will-close signal and releases nothing (see SetDocumentReadyForClose).
    virtual void Close();
    virtual int GetChannelCount() const;
    /// The base leaves the vector unchanged.
    virtual void GetChannelNames(std::vector<zvcore::UTF16String>& names);
    virtual bool IsPlayable() const;
    /// Percent.
    virtual unsigned int GetBusyProgress() const;
    virtual bool IsBusyGeneratingDisplay() const;
    virtual bool IsBusyCancellable() const;
    virtual void CancelBusy();
    virtual zvcore::UTF16String GetBusyDescription() const;
    /// Seconds.
    virtual double GetBusyTimeLeft() const;
    virtual bool HasAudio() const;
    virtual bool HasVideo() const;
    virtual bool CanBurnAudioToCD() const;
    /// Activates the asset (when there is one), marks the document active and fires the
    /// activation signal with true.
    virtual void Activate();
    /// Marks the document inactive after the asset, and fires the activation signal with false.
    virtual void Deactivate();
    virtual bool SupportsTimeSelections() const;
    /// The document has a duration.
    virtual bool CanTimeSelect();
    /// Releases the saved action and the history (GetUndoer is null afterwards), so actions that
    /// hold the document no longer keep it alive, and silences every pending completion started
    /// through StartAsyncOperation: from here on they do nothing.
    virtual void SetDocumentReadyForClose();
    /// Ends crash recovery: the recovery file goes and nothing is written any more.
    virtual void DisableCrashRecovery();
    /// The base has none.
    virtual boost::intrusive_ptr<hbe::MarkerContainer> GetMarkerContainer();
    /// Writes the recovery copy now, with what the kind serializes (nothing while recovery is
    /// off), and notes the history's state.
    virtual void FlushForCrashRecovery();
    /// Lower closes first.
    virtual int GetPriorityForClose();
    /// The base has none: an empty file.
    virtual zvcore::filesupport::File GetAutoSaveFile() const;
    /// A job run on behalf of others (a preview, or an external job): the completion (may be
    /// empty) is connected in group 50, the operation handed to the asset as an external or
    /// preview job and queued (queue 2 for a preview, 0 otherwise). Without an asset the
    /// operation is cancelled, and the completion hears of it as of any other end.
    virtual void StartAsyncOperation(AsyncOperationPtr operation, const AsyncCompletion& completion, bool preview);
    /// The document's own processing job: the completion is connected in `group` ahead of the
    /// asset's own bookkeeping, the operation handed to the asset as a processing job and queued
    /// (queue 0). Without an asset the operation is cancelled, as above.
    virtual void StartAsyncOperation(AsyncOperationPtr operation, const AsyncCompletion& completion, int group);

    // Identity and ownership.
    const zvcore::utility::Guid& GetUniqueDocID() const;
    /// For a document recreated under the identity it had (crash recovery).
    void SetUniqueDocID(const zvcore::utility::Guid& id);
    /// The document this one was copied from; all zero for documents that are not copies.
    const zvcore::utility::Guid& GetOriginationDocID() const;
    void SetOriginationDocID(const zvcore::utility::Guid& id);
    /// Null after SetDocumentReadyForClose.
    boost::intrusive_ptr<MultiUndoer> GetUndoer() const;
    /// The transport's player while the document is active; null otherwise.
    boost::intrusive_ptr<zvplayer::Player> GetPlayer() const;
    bool IsActive() const;
    /// Set when a recording into this document was stopped for an edit; the recording code reads
    /// and resets it.
    bool GetRecordingCancelled() const;
    void SetRecordingCancelled(bool cancelled);
    /// The history has not changed since the last recovery flush (true once it is released).
    bool WasLastFlushAtCurrentUndoStack() const;

    // Alerts. A pending alert makes the kinds report kBusyType_Alert.
    /// Stores the alert and fires the busy-state signal.
    void CreateAlert(const zvcore::UTF16String& message, AlertType type, bool okCancel);
    /// Clears the alert, fires the busy-state signal, then hands the response to the response
    /// function. One that answers true is emptied, unless it set another one meanwhile (which
    /// stays); one that answers false stays for the next alert.
    void ClearAlert(bool response);
    zvcore::UTF16String GetAlertMessage() const;
    bool IsAlertOKCancel() const;
    /// Replaces any earlier response function.
    void SetAlertResponseFxn(boost::function<bool(bool)> response);
    void ClearAlertResponseFxn();
    /// The prompt between the copies of a multi-copy CD burn; empty for 0 copies.
    static zvcore::UTF16String GetNextMediaMessage(uint32_t copies, uint32_t remaining);

    // Parameter blobs: opaque objects kinds and tools attach under a name.
    /// Replaces the value of a key that is present; a null value is stored like any other.
    void SetParameterBlob(const ParameterBlobKey& key, const boost::intrusive_ptr<zvcore::utility::RefCountedObject>& value);
    /// Null for a key never set.
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> GetParameterBlob(const ParameterBlobKey& key) const;

    // Status message.
    /// Sets the status from how the operation ended: "<description> completed in <s> seconds"
    /// (with " ● " and the completion text when it left one), or "<description> failed to
    /// complete". Nothing for a null operation.
    void UpdateStatusFromAsyncOperation(AsyncOperationPtr operation);
    /// Stores the text with the present tick count and fires the status-updated signal.
    void SetStatusMessage(const zvcore::UTF16String& text);
    /// Stores the pair as given and fires the status-updated signal.
    void SetStatusMessage(const StatusMessage& message);
    const StatusMessage& GetStatusMessage() const;

    // Metadata the file-name utilities read.
    bool GetAudioTitle(zvcore::UTF16String& value) const;
    bool GetArtist(zvcore::UTF16String& value) const;
    bool GetAlbum(zvcore::UTF16String& value) const;
    bool GetGenre(zvcore::UTF16String& value) const;
    bool GetCreationDate(zvcore::UTF16String& value) const;
    bool GetTrackNumber(unsigned int& value) const;
    void SetAudioTitle(const zvcore::UTF16String& value);
    void SetArtist(const zvcore::UTF16String& value);
    void SetAlbum(const zvcore::UTF16String& value);
    void SetGenre(const zvcore::UTF16String& value);
    void SetCreationDate(const zvcore::UTF16String& value);
    void SetTrackNumber(unsigned int value);

    // Signals (DocumentSignals.h), fired on the main thread.
    DocumentBusyStateChangedSignal& GetBusyStateChangedSignal();
    DocumentBusyStateChangedSignal& GetPreviewBusyStateChangedSignal();
    DocumentActivationStateChangedSignal& GetActivationStateChangedSignal();
    DocumentNotifySignal& GetWillCloseSignal();
    DocumentStatusUpdatedSignal& GetStatusUpdatedSignal();
    /// The document was saved to a file; connected at the back. Slots may connect from any thread.
    boost::signals2::connection ConnectDocumentSaved(const DocumentSavedSlot& slot);

protected:
    /// Nothing in the base.
    virtual void DoSave();

    /// Fires the busy-state signal with IsBusy().
    void SendBusyStateChangedSignal();
    /// Fires the preview-busy-state signal with the flag given.
    void SendPreviewBusyStateChangedSignal(bool busy);

    /// The completion wrapped so that it does nothing once the document is made ready for close
    /// or destroyed. StartAsyncOperation wraps every completion in it; a kind that connects a slot
    /// of its own straight to an operation wraps it too.
    AsyncCompletion GuardedByDocument(const AsyncCompletion& completion) const;

private:
    /// Each kind writes its state into the list; the base writes nothing of its own.
    virtual void SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const = 0;

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
