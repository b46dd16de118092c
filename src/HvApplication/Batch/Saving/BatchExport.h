#pragma once
// Saving one waveform document by batch-save settings, in four steps: configure an export
// controller from the settings, work out the destination folder, file name and extension, make the
// destination unique within the run, and let the controller create the export operation. The
// batch save helper, the export of a session's referenced files and the mixdown export build
// their per-file exports with these routines. Main thread only.
//
// A file-name template is outside input (the title and the metadata go into it): its expansion
// becomes sub-folders below the destination folder, and a destination that would leave that
// folder (a sub-folder that is a symbolic link to somewhere else) is refused with a message.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace hbe::fileutils {
class FileClaim;
class UniqueFileCreator;
}

namespace app {

class BatchSaveSettings;
class ConvertSampleTypeBatchAction;
class ExportController;
class WaveDocument;

namespace exporter {
struct WaveExportOperationSettings;
}

/// Joins prefix, title and postfix.
inline constexpr char16_t kBatchFileNameSeparator[] = u"_";

/// Creates the export operation of `document` by `settings` into `record` (operation, file, file
/// settings, document). `titleOverride` (when not empty) replaces the document's title;
/// `conversion` (when not null) replaces the settings' conversion; a selection is exported only
/// when `selectionStart` and `selectionLength` are both above zero. False with the reason in the
/// record's message when nothing can be written. A destination name claimed on disk (overwrite
/// off) is removed again when no operation is made, or when the operation fails or is cancelled;
/// `claimMade` (when given) gets it, for callers that clean up after a chain of operations.
/// `renamed` (when given) says why the file got another name than the one asked for (a file of that
/// name exists, or another file of the run has it); it is left empty otherwise.
bool CreateDocumentExportOperation(exporter::WaveExportOperationSettings& record,
                                   const boost::intrusive_ptr<WaveDocument>& document,
                                   const BatchSaveSettings& settings, hbe::fileutils::UniqueFileCreator& creator,
                                   const zvcore::UTF16String& titleOverride,
                                   const boost::intrusive_ptr<ConvertSampleTypeBatchAction>& conversion,
                                   int64_t selectionStart, int64_t selectionLength,
                                   hbe::fileutils::FileClaim* claimMade = nullptr,
                                   zvcore::UTF16String* renamed = nullptr);

/// Hands the settings to `controller`: saving a copy, metadata, the handler, the selection, the
/// conversion and the handler's private settings for the destination format. `extension` gets the
/// first extension the written file may take (empty: none known). False, with the message in
/// `error`, when the document's file is used by an open session and the export would change its
/// sample rate (a copy is never held to its rate); the sample type and channels may change.
bool ConfigureExportFromBatchSettings(const boost::intrusive_ptr<WaveDocument>& document,
                                      const BatchSaveSettings& settings, ExportController& controller,
                                      zvcore::UTF16String& error, zvcore::UTF16String& extension,
                                      const boost::intrusive_ptr<ConvertSampleTypeBatchAction>& conversion,
                                      int64_t selectionStart, int64_t selectionLength);

/// The destination of `document`: the name GetBatchTitleAndLocation gives, in its folder (which
/// must exist; none is created), made unique by `creator` unless the settings overwrite existing
/// files. False, `file` left alone, when there is none; `error` (when given) then says why where
/// more is known than that. `claim` (when given) gets the empty file made to claim the name.
bool GetBatchDestinationFile(zvcore::filesupport::File& file, const boost::intrusive_ptr<WaveDocument>& document,
                             const BatchSaveSettings& settings, hbe::fileutils::UniqueFileCreator& creator,
                             const zvcore::UTF16String& extension, const zvcore::UTF16String& titleOverride,
                             zvcore::UTF16String* error = nullptr, hbe::fileutils::FileClaim* claim = nullptr,
                             zvcore::UTF16String* renamed = nullptr);

/// The folder GetBatchTitleAndLocation gives, when it exists (none is made); empty otherwise, with
/// `error` (when given) saying why: the folder is missing, or lies outside the destination.
zvcore::filesupport::Dir GetExistingBatchFolder(const boost::intrusive_ptr<WaveDocument>& document,
                                                const BatchSaveSettings& settings, zvcore::UTF16String& fileName,
                                                const zvcore::UTF16String& extension,
                                                const zvcore::UTF16String& titleOverride,
                                                zvcore::UTF16String* error = nullptr);
/// The destination folder of `document`, and in `fileName` its file name with the extension
/// (`extension`, else the first the settings' handler allows): the source file's folder and title
/// when the settings ask for it and the document has a file, else the settings' location and the
/// display name; prefix_title_postfix, or the file-name template's expansion whose parts but the
/// last are sub-folders (empty parts skipped). An empty folder and name, with `error` (when given)
/// set, when the folder the parts lead to does not lie inside the destination folder once
/// symbolic links are resolved.
zvcore::filesupport::Dir GetBatchTitleAndLocation(const boost::intrusive_ptr<WaveDocument>& document,
                                                  const BatchSaveSettings& settings, zvcore::UTF16String& fileName,
                                                  const zvcore::UTF16String& extension,
                                                  const zvcore::UTF16String& titleOverride,
                                                  zvcore::UTF16String* error = nullptr);

} // namespace app
