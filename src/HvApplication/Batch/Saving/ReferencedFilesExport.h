#pragma once
// Saving a session together with copies of every file it references, or collecting its media into
// a folder. Waveform files are re-exported by batch-save settings (so that they can be converted,
// trimmed to the part the session uses, or written in their original format); video and other
// files are copied byte for byte. The file operations run one after another in one chain; the
// session written after them points at the copies.
//
// The export flags (the word of the session export):
//   0x01  leave out documents whose file lies in the skip folder or below it (the session's folder
//         for a save with copies, the parent folder for a collection); ignored with 0x80
//   0x02  overwrite existing files instead of choosing free names
//   0x04  include metadata in re-exported files
//   0x08  copy video documents (files whose container holds a video stream)
//   0x80  also take every open waveform or video document the session does not reference
//
// A chain that is cancelled or fails removes the files it created, and its folder when nothing
// else is left in it. Main thread only.

#include <cstdint>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Export/SessionExport.h"
#include "Export/WaveExportOperationSettings.h"
#include "hbe/FileUtils.h"
#include "hbe/PlioxHost.h"
#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AsyncOperation;
class MultiAsyncOperation;
} // namespace hbe

namespace app {

class BatchSaveSettings;
class Document;
class ExportMultitrackOperation;
class MultitrackDocument;
class WaveDocument;

namespace session {

enum ReferencedFilesFlag : unsigned int {
    kReferencedFiles_SkipFolder = 0x01,
    kReferencedFiles_Overwrite = 0x02,
    kReferencedFiles_IncludeMetadata = 0x04,
    kReferencedFiles_CopyVideo = 0x08,
    kReferencedFiles_AllOpenDocuments = 0x80,
};

/// The destination folder and the files made in it so far, shared by every file operation of one
/// export and by its completion handler.
struct ReferencedFilesContext : zvcore::utility::RefCountedObject {
    zvcore::filesupport::Dir folder;
    std::vector<zvcore::filesupport::File> createdFiles;
    /// The names claimed on disk for the files to make, removed when the chain does not finish.
    std::vector<hbe::fileutils::FileClaim> claims;
};
using ReferencedFilesContextPtr = boost::intrusive_ptr<ReferencedFilesContext>;

/// (document, name of the file made for it).
using ReferencedDocumentList = std::vector<std::pair<boost::intrusive_ptr<Document>, zvcore::UTF16String>>;

/// A chain that copies or exports every file `document` references into "<title>_CopiedFiles"
/// beside the session file `sessionExport` writes, then writes the session, whose file records
/// point at the copies (and whose clips are moved as the files are trimmed; resampled to
/// `sampleRate` when that is neither 0 nor the session's). Null, nothing queued, when the folder
/// cannot be made (its message in `error`) or a referenced document has no file record. `error`
/// (may be null) collects each distinct message of the files once; `unused` is not written.
/// `handleLength`: 0.0 copies whole files, else seconds kept around the part the clips use.
boost::intrusive_ptr<hbe::MultiAsyncOperation>
AppendExportReferencedDocsOperations(const boost::intrusive_ptr<ExportMultitrackOperation>& sessionExport,
                                     const boost::intrusive_ptr<MultitrackDocument>& document,
                                     const hbe::PlioxHandlerID& handler, zvcore::UTF16String* error,
                                     zvcore::UTF16String* unused, SessionExportFlags flags, int32_t sampleRate,
                                     double handleLength);

/// A chain that copies or exports the referenced files of the saved session `document` into the
/// folder `folderName` under `parent`, without writing a session. `folderPath` (may be null) gets
/// the folder's full path. `documents` (may be null): when not empty, its documents replace the
/// session's; on return it holds each document given an operation with its destination's name.
/// Null when the session has no file, the folder cannot be made (both with the folder message in
/// `error`) or a referenced document has no file record.
boost::intrusive_ptr<hbe::MultiAsyncOperation>
CreateReferencedDocsExportOperation(const boost::intrusive_ptr<MultitrackDocument>& document,
                                    const zvcore::filesupport::Dir& parent, const zvcore::UTF16String& folderName,
                                    const hbe::PlioxHandlerID& handler, zvcore::UTF16String* error,
                                    zvcore::UTF16String* folderPath, ReferencedDocumentList* documents,
                                    SessionExportFlags flags, int32_t sampleRate, double handleLength);

/// The file pass: one record per document given a file operation, in order (and records that
/// only carry a message). False when a referenced document has no file record in the session, or
/// a waveform file has no needed area while trimming: no later document gets an operation then.
/// `skipFolder` empty: nothing is skipped.
bool ExportReferencedFiles(const ReferencedFilesContextPtr& context, const zvcore::UTF16String& folderPath,
                           ReferencedDocumentList& documents, const boost::intrusive_ptr<MultitrackDocument>& document,
                           const hbe::PlioxHandlerID& handler, const zvcore::UTF16String& skipFolder,
                           SessionExportFlags flags, int32_t sampleRate, double handleLength,
                           std::vector<exporter::WaveExportOperationSettings>& results);

/// The re-export of one waveform document by `settings`, of the range [area.first, area.second)
/// when `area` is given (a range from 0 exports the whole file).
bool ExportReferencedWaveDocument(exporter::WaveExportOperationSettings& record, const BatchSaveSettings& settings,
                                  const boost::intrusive_ptr<WaveDocument>& document,
                                  hbe::fileutils::UniqueFileCreator& creator,
                                  const std::pair<int64_t, int64_t>* area,
                                  hbe::fileutils::FileClaim* claim = nullptr);

/// The byte-for-byte copy of the document's file into `folder` under a name `creator` keeps
/// apart (the file's own name when it is free, unless `overwrite`); null when the document has no
/// file or no name is free. `destination` gets the file it makes, `claim` (when given) the empty
/// file claiming its name; the claim is removed when the copy fails or is cancelled.
boost::intrusive_ptr<hbe::AsyncOperation> CreateCopyFileOperation(const boost::intrusive_ptr<Document>& document,
                                                                  hbe::fileutils::UniqueFileCreator& creator,
                                                                  const zvcore::filesupport::Dir& folder,
                                                                  bool overwrite,
                                                                  zvcore::filesupport::File& destination,
                                                                  hbe::fileutils::FileClaim* claim = nullptr);

/// A file operation's finished slot: a completed operation adds `file` to the context's list.
void RecordCreatedFile(const ReferencedFilesContextPtr& context, const zvcore::filesupport::File& file,
                       const boost::intrusive_ptr<hbe::AsyncOperation>& operation);

/// The chain's finished slot: a cancelled or failed chain deletes the files of the context's
/// list, then the folder when nothing is left in it.
void OnReferencedFilesFinished(const ReferencedFilesContextPtr& context,
                               const boost::intrusive_ptr<hbe::AsyncOperation>& operation);

} // namespace session
} // namespace app
