#pragma once
// The abstract base of every open document: identity, the undo history, alerts, busy and
// activation state, named parameter blobs, the crash-recovery writer, and the entry point through
// which the kinds run long back-end work as jobs of their asset, with a one-line status message.
// Every document also has a time selection, a play position (the active document drives the
// transport's player, an inactive one keeps its own), time display settings (its own, the
// program-wide defaults, or those of the document it was opened in the context of), and a dirty
// state derived from its history, two flags and the save point. It answers the effects host's
// questions about time, tempo and the transport.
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

#include "zvaudiofilterhost/IAudioFilterHost.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Guid.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvmediatypes/utility/BeatInfo.h"
#include "zvmediatypes/utility/TimecodeFormat.h"

namespace hbe {
class AsyncOperation;
class Marker;
class MarkerContainer;
class MediaReader;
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
namespace zvundo {
class Action;
}

namespace app {

class Asset;
struct ContextInfo;
struct SampleSpot;
class DocumentActivationStateChangedSignal;
class DocumentBusyStateChangedSignal;
class DocumentDirtyStateChangedSignal;
class DocumentNotifySignal;
class DocumentPlayPositionChangedSignal;
class DocumentStatusUpdatedSignal;
class DocumentTimeSelectionChangedSignal;
class Metadata;
class MultiUndoer;

/// How a new time selection treats the play position.
enum CTISyncMode {
    kCTISync_None = 0,     ///< unchanged
    kCTISync_Always = 1,   ///< moved to the new selection start
    kCTISync_IfInSync = 2  ///< moved only if it stood at the old start (IsCTIInSyncWithSelection)
};

class Document : public zvcore::utility::RefCountedObject, public zvaudiofilterhost::IAudioFilterHost {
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
    using TimecodeFormat = zvmediatypes::utility::TimecodeFormat;
    using BeatInfo = zvmediatypes::utility::BeatInfo;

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
    /// Whether there are unsaved changes of the kinds in `mask`: set explicitly, a metadata edit
    /// through the setters below (metadata bit), or history since the save point whose action
    /// types share a bit with the mask (any change of the history for kDirtyState_Any).
    virtual bool IsDirty(DirtyState mask) const;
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
    /// Hands the transport the selection and the player the stored play position.
    virtual void ActivatePlayer();
    /// Keeps the player's position as the stored play position.
    virtual void DeactivatePlayer();
    /// Where playback started or will start: the transport's start time while active, else the
    /// stored play position.
    virtual int64_t GetStartPosition() const;
    /// The player's position while active (with a player), else the stored play position.
    virtual int64_t GetPlayPosition() const;
    /// While active with a player: moves the player (when `force`, or when it is idle and not
    /// about to start or restart) and makes the position the transport's start time. Otherwise
    /// stores the position and fires the play-position signal.
    virtual void SetPlayPosition(int64_t position, bool force);
    virtual bool IsRecording() const;
    virtual void BeginInteractiveSelection();
    virtual void EndInteractiveSelection();
    /// Hands the selection to the transport while active (`sync`: it becomes the start time) and
    /// fires the selection-finalized signal. The base does not use `changed`.
    virtual void FinalizeSelection(bool sync, bool changed);
    /// 0 for no selection.
    virtual int64_t GetSelectionLength() const;
    virtual bool SupportsTimeSelections() const;
    /// The document has a duration.
    virtual bool CanTimeSelect();
    /// There is a selection.
    virtual bool CanTimeDeselect();
    virtual bool IsAllTimeSelected() const;
    virtual void TimeSelectAll(CTISyncMode mode, bool finalize);
    /// Selects the marker's range and moves the play position there; nothing for null.
    virtual void TimeSelectMarker(boost::intrusive_ptr<hbe::Marker> marker);
    /// Drops the selection (its start stays); `sync` goes to FinalizeSelection.
    virtual void RemoveTimeSelection(bool sync);
    /// The nearest spot before the play position (SampleSpot.h).
    virtual SampleSpot GetPrevSpot();
    /// The nearest spot after the play position.
    virtual SampleSpot GetNextSpot();
    /// A save under a new name finished: the document is clean, the document-saved signal fires
    /// and the recovery copy is written. Always true in the base.
    virtual bool SaveAsCompletion(const zvcore::filesupport::File& file);
    /// Releases the saved action and the history (GetUndoer is null afterwards), so actions that
    /// hold the document no longer keep it alive, and silences every pending completion started
    /// through StartAsyncOperation: from here on they do nothing.
    virtual void SetDocumentReadyForClose();
    /// Ends crash recovery: the recovery file goes and nothing is written any more.
    virtual void DisableCrashRecovery();
    /// The base has none.
    virtual boost::intrusive_ptr<hbe::MarkerContainer> GetMarkerContainer();
    /// Writes the recovery copy now, with what the kind serializes (nothing while recovery is
    /// off), and notes the history's state. A copy that cannot be written throws nothing: it is
    /// traced, told once per document as a status message, and the next flush tries again.
    virtual void FlushForCrashRecovery();
    /// Writes the recovery record now, as a flush does, but leaves the history's noted state as it
    /// is: a copy about to be written is described before it is committed, and the history counts
    /// as copied only once it is. False when the record could not be written.
    bool WriteCrashRecoveryRecord();
    /// Why the last crash-recovery flush failed; empty when it worked.
    const zvcore::UTF16String& GetCrashRecoveryProblem() const;
    /// Lower closes first.
    virtual int GetPriorityForClose();
    /// Drops the context and announces that the time information changed.
    virtual void ClearContextInfo();
    /// Keeps the context and applies its selection and play position. A context whose chain of
    /// context documents leads back to this document is refused.
    virtual void SetContextInfo(boost::intrusive_ptr<ContextInfo> info);
    /// With a context document, its settings change. Otherwise, while following the defaults,
    /// the preferences change; else the document's own (a rate of 0 keeps the one it has).
    virtual void SetTimeAndBeatInfo(TimecodeFormat format, int framesPerSecond, int customFramesPerSecond,
                                    const BeatInfo& beatInfo);
    /// The context document's, the program-wide defaults or the document's own. True.
    virtual bool GetTimeAndBeatInfo(TimecodeFormat& format, int& framesPerSecond, int& customFramesPerSecond,
                                    BeatInfo& beatInfo) const;
    /// As SetTimeAndBeatInfo, but every value is stored as given.
    virtual void SetTimeInfo(TimecodeFormat format, int framesPerSecond, int customFramesPerSecond);
    virtual void GetTimeInfo(TimecodeFormat& format, int& framesPerSecond, int& customFramesPerSecond) const;
    virtual int GetCustomFramerate();
    /// The samples as text in the time settings at the document's sample rate. `isDuration`: a
    /// length, shown without the SMPTE start.
    virtual void GetTimeString(zvcore::UTF16String& text, int64_t samples, bool isDuration);
    virtual void GetTimeString(zvcore::UTF16String& text, int64_t samples, int sampleRate, bool isDuration);
    /// Fires the SMPTE-start signal when the value changes.
    virtual void SetSMPTEStart(int64_t samples);
    /// The base has none: an empty file.
    virtual zvcore::filesupport::File GetAutoSaveFile() const;
    /// Open-append: appends the audio of the reader (of the file `name`; its metadata is ready for
    /// use) to the document. False when the document cannot take it, which the base never can.
    virtual bool AddMediaReaderForOpenAppend(boost::intrusive_ptr<hbe::MediaReader> reader,
                                             boost::intrusive_ptr<Metadata> metadata, zvcore::UTF16String name);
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

    // Time selection and action region (samples; a length of 0 is no selection).
    /// Clamps the range to the document, stores it and fires the time-selection signal; moves the
    /// play position to the start as `mode` says; finalizes when `finalize`. A range equal to the
    /// present one (a start equal to the play position, with no selection) changes nothing.
    void SetTimeSelection(int64_t start, int64_t length, CTISyncMode mode, bool finalize);
    /// The selection start, or the play position when there is no selection.
    int64_t GetSelectionLeft() const;
    void AdjustInPointToBeginning();
    void AdjustInPointToEnd();
    void AdjustOutPointToBeginning();
    void AdjustOutPointToEnd();
    void SetInPointToCTI();
    void SetOutPointToCTI();
    bool IsInteractiveSelectionInProgress() const;
    /// No selection, or the play position stands at its start.
    bool IsCTIInSyncWithSelection() const;
    /// The range an action works on, kept for the state restorers.
    void SetActionRegion(int64_t start, int64_t length);
    int64_t GetActionRegionLeft() const;
    int64_t GetActionRegionLength() const;

    // Play position and player.
    /// Clamps the position to the document and sets it; without `force`, `deselect` also drops
    /// the selection, leaving its start at the position.
    void MoveCTITo(int64_t position, bool deselect, bool force);
    void MoveCTIToBeginning();
    void MoveCTIToEnd();
    void MoveCTIToInPoint();
    void MoveCTIToOutPoint();
    // False while inactive or without a player; otherwise the player's answer.
    bool IsPlaying() const;
    bool IsPaused() const;
    bool IsLooping() const;
    /// The player's play range while active; 0 and 0 otherwise.
    void GetPlayRange(int64_t& start, int64_t& end) const;

    // Context and time settings.
    /// May be null.
    boost::intrusive_ptr<ContextInfo> GetContextInfo() const;
    /// Whether the time settings that apply (those at the end of the context chain) are the
    /// program-wide defaults.
    bool IsFollowingTimeDefaults() const;
    /// Switching it off freezes the present defaults into the document.
    void SetFollowTimeDefaults(bool follow);
    int64_t GetSMPTEStart() const;
    /// The time preferences changed.
    void OnTimePrefsChanged();

    // Answers to the effects host.
    bool GetTimeInfo(zvaudiofilterhost::utility::TimecodeFormat& format, int& framesPerSecond,
                     int& customFramesPerSecond) const override;
    bool GetTempo(zvaudiofilterhost::utility::Tempo& tempo) const override;
    /// Playing, recording and looping as the transport's state has them, active or not.
    bool GetTransportState(bool& playing, bool& recording, bool& looping) const override;
    bool GetSMPTEStart(int64_t& samples) const override;

    // Dirty state and saving.
    /// Dirty whatever the history says, and notifies.
    void SetDocumentExplicitlyDirty();
    /// No notification: the next one reports it.
    void SetMetadataDirty();
    /// Between an action's announcement and the end of the history's change.
    bool IsUndoStackChanging() const;
    /// Saves through DoSave and makes the present state the save point.
    void Save();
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

    // Metadata: the XMP of the asset's metadata. Getters answer false (leaving the value) without
    // an asset, metadata or value; setters do nothing without them, and otherwise mark the
    // document metadata-dirty, without a notification or an undo action.
    bool GetAlbum(zvcore::UTF16String& value) const;
    bool GetArtist(zvcore::UTF16String& value) const;
    bool GetAudioTitle(zvcore::UTF16String& value) const;
    bool GetGenre(zvcore::UTF16String& value) const;
    bool GetCreationDate(zvcore::UTF16String& value) const;
    bool GetTrackNumber(unsigned int& value) const;
    bool GetPartOfCompilation(bool& value) const;
    void SetAlbum(const zvcore::UTF16String& value);
    void SetArtist(const zvcore::UTF16String& value);
    void SetAudioTitle(const zvcore::UTF16String& value);
    void SetCreationDate(const zvcore::UTF16String& value);
    void SetGenre(const zvcore::UTF16String& value);
    void SetTrackNumber(unsigned int value);
    void SetPartOfCompilation(bool value);

    // Signals (DocumentSignals.h), fired on the main thread.
    DocumentTimeSelectionChangedSignal& GetTimeSelectionChangedSignal();
    DocumentNotifySignal& GetSelectionFinalizedSignal();
    DocumentDirtyStateChangedSignal& GetDirtyStateChangedSignal();
    DocumentBusyStateChangedSignal& GetBusyStateChangedSignal();
    DocumentBusyStateChangedSignal& GetPreviewBusyStateChangedSignal();
    DocumentActivationStateChangedSignal& GetActivationStateChangedSignal();
    DocumentNotifySignal& GetWillCloseSignal();
    DocumentPlayPositionChangedSignal& GetPlayPositionChangedSignal();
    DocumentStatusUpdatedSignal& GetStatusUpdatedSignal();
    DocumentNotifySignal& GetSMPTEStartChangedSignal();
    DocumentNotifySignal& GetContextInfoChangedSignal();
    DocumentNotifySignal& GetTimeInfoChangedSignal();
    /// The document was saved to a file; connected at the back. Slots may connect from any thread.
    boost::signals2::connection ConnectDocumentSaved(const DocumentSavedSlot& slot);

    /// The completion wrapped so that it does nothing once the document is made ready for close
    /// or destroyed. StartAsyncOperation wraps every completion in it; a kind, or a helper that
    /// drives a chain of the document's jobs, connecting a slot of its own straight to an
    /// operation wraps it too.
    AsyncCompletion GuardedByDocument(const AsyncCompletion& completion) const;

protected:
    /// Nothing in the base.
    virtual void DoSave();
    /// Fires the dirty-state signal with (state reported last time, IsDirty(kDirtyState_Any)).
    /// From any thread: off the main thread it is posted there, holding the document.
    virtual void SendDirtyStateChangedSignal();
    /// Fires the time-info signal.
    virtual void NotifyTimeInfoChanged();
    /// An action is about to be undone or redone: while active, one that is not playback-safe
    /// holds playback still until the history's change ends.
    virtual void OnUndoStackBeforeEachAction(boost::intrusive_ptr<zvundo::Action> action);
    /// An action is about to be posted.
    virtual void OnUndoStackBeginChange();
    /// The history changed: playback held still goes on, a play position past the end goes to
    /// 0, and the dirty state is notified.
    virtual void OnUndoStackEndChange();

    /// Clamps a range to [0, GetDuration()] in place.
    void CheckSelection(int64_t& start, int64_t& length) const;

    /// Fires the busy-state signal with IsBusy().
    void SendBusyStateChangedSignal();
    /// Fires the preview-busy-state signal with the flag given.
    void SendPreviewBusyStateChangedSignal(bool busy);

    /// From here on the guarded completions do nothing (SetDocumentReadyForClose does it too). A
    /// kind whose closing ends its jobs calls it first: an ended job is heard at once, and a
    /// closing document must not be reached by it.
    void SilenceCompletions();

private:
    /// Each kind writes its state into the list; the base writes nothing of its own.
    virtual void SerializeOutForCrashRecovery(zvcore::proplist::PropList& list) const = 0;

    /// While following the defaults, copies them from the preferences into the document's own.
    void UpdateTimeInfo();
    /// Re-reads the cached defaults.
    void UpdateDefaultTimeAndBeatInfo();
    /// The context's document when it is another one; else null.
    Document* GetContextDocument() const;
    /// Applies a computed range as the in- and out-point operations do.
    void ApplyInOutRange(int64_t start, int64_t end);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace app
