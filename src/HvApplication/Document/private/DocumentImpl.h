#pragma once
// The state of app::Document, in the order it is built; destruction runs in reverse, so the history
// goes before the crash-recovery writer.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include "Document/Document.h"
#include "Document/DocumentSignals.h"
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

    DocumentBusyStateChangedSignal busyStateChanged;
    DocumentBusyStateChangedSignal previewBusyStateChanged;
    DocumentActivationStateChangedSignal activationStateChanged;
    DocumentNotifySignal willClose;
    DocumentSavedSignal documentSaved;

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

    std::map<ParameterBlobKey, boost::intrusive_ptr<zvcore::utility::RefCountedObject>> parameterBlobs;

    DocumentStatusUpdatedSignal statusUpdated;
    StatusMessage statusMessage{zvcore::UTF16String(), 0};

    int flushSerialNumber = 0;

    // Metadata the file-name utilities read, held here until documents read their asset's.
    std::optional<zvcore::UTF16String> audioTitle, artist, album, genre, creationDate;
    std::optional<unsigned int> trackNumber;

    /// Completions of operations hold a weak reference to it and run only while it lives; it goes
    /// when the document is made ready for close or destroyed.
    std::shared_ptr<const bool> lifetimeToken = std::make_shared<const bool>(true);
};

} // namespace app
