#pragma once
// The state of app::Document, in the order it is built; destruction runs in reverse, so the history
// goes before the crash-recovery writer.

#include <cstdint>
#include <map>
#include <memory>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/connection.hpp>
#include <boost/signals2/signal.hpp>

#include "Document/ContextInfo.h"
#include "Document/Document.h"
#include "Document/DocumentSignals.h"
#include "Document/ScStopPlayback.h"
#include "Undo/MultiUndoer.h"
#include "hbe/afs/RecoveryFileWriter.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvundo/Action.h"

namespace app {

/// The document-saved signal: mutex-guarded like every Signals2 signal, so slots may connect from
/// any thread; reached only through ConnectDocumentSaved.
class DocumentSavedSignal : public boost::signals2::signal<void(const zvcore::filesupport::File&)> {};

struct Document::Impl {
    Impl(const zvcore::filesupport::Dir& recoveryFolder, const zvcore::UTF16String& recoveryID)
        : recoveryWriter(recoveryFolder, recoveryID)
    {
    }

    hbe::afs::RecoveryFileWriter recoveryWriter;

    // history
    boost::intrusive_ptr<MultiUndoer> undoer;
    bool undoHistoryChanging = false;

    // identity
    zvcore::utility::Guid uniqueDocID;
    zvcore::utility::Guid originationDocID;

    // save point
    int savedSerialNumber = 0;
    boost::intrusive_ptr<zvundo::Action> savedAction;

    DocumentTimeSelectionChangedSignal timeSelectionChanged;
    DocumentNotifySignal selectionFinalized;
    DocumentDirtyStateChangedSignal dirtyStateChanged;
    DocumentBusyStateChangedSignal busyStateChanged;
    DocumentBusyStateChangedSignal previewBusyStateChanged;
    DocumentActivationStateChangedSignal activationStateChanged;
    DocumentNotifySignal willClose;
    DocumentSavedSignal documentSaved;

    boost::signals2::scoped_connection beforeUndoRedoConnection;
    boost::signals2::scoped_connection justBeforePostConnection;
    boost::signals2::scoped_connection itemsChangedConnection;

    // selection and play position (samples)
    DocumentPlayPositionChangedSignal playPositionChanged;
    int64_t storedPlayPosition = 0;
    int64_t selectionStart = 0;
    int64_t selectionLength = 0;
    bool interactiveSelection = false;
    int64_t interactiveSelectionStart = 0;
    int64_t interactiveSelectionLength = 0;
    int64_t actionRegionStart = 0;
    int64_t actionRegionLength = 0;

    // alert
    AlertType alertType = kAlertType_None;
    zvcore::UTF16String alertMessage;
    bool alertOKCancel = false;
    boost::function<bool(bool)> alertResponse;
    /// Moves whenever the response function is set or emptied, so ClearAlert can tell whether the
    /// function it called put another one in its place.
    uint64_t alertResponseGeneration = 0;

    bool active = false;
    bool recordingCancelled = false;
    bool metadataDirty = false;
    bool explicitlyDirty = false;
    bool lastReportedDirty = false;

    std::map<ParameterBlobKey, boost::intrusive_ptr<zvcore::utility::RefCountedObject>> parameterBlobs;

    DocumentStatusUpdatedSignal statusUpdated;
    StatusMessage statusMessage{zvcore::UTF16String(), 0};

    // context and time settings
    boost::intrusive_ptr<ContextInfo> contextInfo;
    int64_t smpteStart = 0;
    boost::signals2::scoped_connection timePrefsConnection;
    DocumentNotifySignal smpteStartChanged;
    DocumentNotifySignal contextInfoChanged;
    DocumentNotifySignal timeInfoChanged;
    bool followTimeDefaults = true;
    BeatInfo beatInfo;
    TimecodeFormat timeFormat = zvmediatypes::utility::kTimecodeFormat_Decimal;
    int framesPerSecond = 30;
    int customFramesPerSecond = 12;

    int flushSerialNumber = 0;
    /// Why the last crash-recovery flush failed; empty when it worked. Told to the user once.
    zvcore::UTF16String recoveryProblem;
    bool recoveryProblemReported = false;

    // the program-wide defaults, as last read
    TimecodeFormat defaultTimeFormat = zvmediatypes::utility::kTimecodeFormat_Decimal;
    int defaultFramesPerSecond = 30;
    int defaultCustomFramesPerSecond = 12;
    BeatInfo defaultBeatInfo;

    /// Held while an action that is not playback-safe is undone or redone.
    std::unique_ptr<ScStopPlayback> playbackStopper;

    /// Completions of operations hold a weak reference to it and run only while it lives; it goes
    /// when the document is made ready for close or destroyed.
    std::shared_ptr<const bool> lifetimeToken = std::make_shared<const bool>(true);
};

} // namespace app
