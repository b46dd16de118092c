#pragma once
// Writing a multitrack document as a session file. The document's record is built on the main
// thread from its snapshot (tracks, clips, files, markers, XMP packet) with its selection, play
// position, view, time display, beat and SMPTE settings, and handed to the session host, whose
// operation writes it through the handler the caller names (the native format or a session
// plug-in) on the back end's queue, so the write never reads the live model. Save, Save As,
// crash-recovery copies, backups and the per-track exports all go through these three functions.
//
// The export flags (one word shared with the export of referenced files):
//   0x04  keep the document identifiers, markers and XMP in the record; when clear, a successful
//         save that is not a copy clears the document's metadata (an undoable action)
//   0x10  the XMP is prepared as for Save As (a new document identifier), else as for Save
//   0x20  after a successful save (not a copy, not export type 3) the document is re-pointed to
//         the written file and marked clean
//   0x40  a copy: the document stays unchanged; its metadata is cloned before the preparation,
//         the host labels the write as a recovery copy

#include <cstdint>
#include <map>

#include <boost/intrusive_ptr.hpp>

#include "hbe/ExportConstants.h"
#include "hsdk/InterfacePtr.h"
#include "hses/EditInterfaces.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/Flags.h"
#include "zvcore/utility/Guid.h"

namespace hbe {
class AsyncOperation;
}

namespace app {

class Metadata;
class MultitrackDocument;

namespace session {

struct SessionInfo;
class SessionUIState;

using SessionExportFlags = zvcore::utility::Flags<unsigned int>;

enum SessionExportFlag : unsigned int {
    kSessionExport_KeepDocumentData = 0x04,
    kSessionExport_PrepareForSaveAs = 0x10,
    kSessionExport_RepointDocument = 0x20,
    kSessionExport_Copy = 0x40,
};

/// A new record of the document: its snapshot (copy bit and 0x04 as the snapshot's first two
/// flags, no pre-rendered files), its state (GetSessionState) and, when `metadata` has an XMP
/// object, that packet. Empty for a null document. `fileIds` gets each referenced document's
/// identifier with its file record's number.
boost::intrusive_ptr<SessionInfo> CreateSessionInfo(const boost::intrusive_ptr<MultitrackDocument>& document,
                                                    std::map<zvcore::utility::Guid, unsigned>& fileIds,
                                                    SessionExportFlags flags,
                                                    const boost::intrusive_ptr<SessionUIState>& viewState,
                                                    const boost::intrusive_ptr<Metadata>& metadata);

/// Writes the document's selection, play position, time display, follow-defaults flag, beat
/// settings and SMPTE start, and the view state when one is given, through `edit`. False, setting
/// nothing, for a null document.
bool GetSessionState(const boost::intrusive_ptr<MultitrackDocument>& document,
                     const boost::intrusive_ptr<SessionUIState>& viewState,
                     const hsdk::InterfacePtr<hses::IEditSession>& edit);

/// The flags SetTimeDisplay gets for a time format: first 3, 12, 13 and 14; second 4 and 13.
void TimeDisplayFlags(int32_t timeFormat, bool& first, bool& second);

/// The not yet started operation that writes the document to `path` through the handler `handler`
/// (an app::ExportMultitrackOperation); null, with nothing connected, when the host has no such
/// handler. The document's XMP is prepared for the save first (on the clone for a copy). Unless it
/// is a copy of the session's present state (an auto-save copy or a backup: export type 1 with the
/// copy bit), the write fails, writing nothing, when a file record still names audio the session
/// plays that lies in no file on disk (see CreateWriteAudioInMemoryOperation). The caller queues
/// and runs the operation.
boost::intrusive_ptr<hbe::AsyncOperation> CreateMTExportOperation(const zvcore::UTF16String& path,
                                                                  const boost::intrusive_ptr<MultitrackDocument>& document,
                                                                  const zvcore::utility::Guid& handler,
                                                                  hbe::ExportConstants::ExportType type,
                                                                  SessionExportFlags flags,
                                                                  const boost::intrusive_ptr<SessionUIState>& viewState);

/// The audio the session plays that lies in no file on disk: each referenced waveform document
/// whose file is not there (a conformed copy not yet written, the audio of an inserted video,
/// which has no file of its own), by its file's path (empty for none) with its display name.
std::map<zvcore::UTF16String, zvcore::UTF16String>
GetAudioWithoutFile(const boost::intrusive_ptr<MultitrackDocument>& document);

/// The writes that give that audio its files before a save names them: each document is saved as
/// a WAVE file into the session's "Conformed Files" folder (made when missing), a conformed copy
/// under the name it has there, other audio as "<name>.wav" (numbered when that is taken), and
/// takes the file as its own once written. Not started; one operation after another. Null with
/// `why` empty when there is nothing to write; null with the reason in `why` when a write cannot
/// be made (then nothing is to be saved).
boost::intrusive_ptr<hbe::AsyncOperation>
CreateWriteAudioInMemoryOperation(const boost::intrusive_ptr<MultitrackDocument>& document, zvcore::UTF16String& why);

} // namespace session
} // namespace app
