#pragma once
// What `hvhost --open FILE` does: opens the files as the editor opens them, in one request, lets
// what the open started (a conform) finish, and says what came of each file. Also what
// `hvhost --recover` does: the documents of the recovery records reopened.

#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// Opens the files through the document manager, settles, then prints one line per document
/// (name, kind, duration in samples) and one per failure and warning. False when a file could not
/// be opened. Main thread; the module is up.
bool OpenFiles(const std::vector<std::string>& paths, zvcore::UTF16OutputStream& out);

/// Reopens the documents whose crash-recovery records lie in the recovery folder (those a run that
/// did not end cleanly left behind), settles, then prints one line per record found, one per
/// document recovered as OpenFiles does, and how many documents came back; what the recovery says
/// of a record (an earlier run's session brought back under a name of its own, a record that gave
/// nothing new) is a warning. False when a record could not be recovered (it stays in the
/// folder). Nothing to recover is no failure. Main thread; the module is up.
bool RecoverDocuments(zvcore::UTF16OutputStream& out);

/// With `on`, the listing of a multitrack document by OpenFiles and RecoverDocuments goes on with
/// one line per clip ("  ROW:CLIP "name" md5 HEX"): the MD5 of the clip's source audio, its 32-bit
/// float samples interleaved frame by frame.
void SetPrintChecksums(bool on);

/// Says on stderr, once per document, that its crash-recovery copies cannot be written (the
/// document and its edits go on without them). Main thread; after the queue has settled.
void ReportRecoveryProblems();

/// Closes every open document (their crash-recovery files go with them) and settles: a run that
/// ends normally leaves nothing to recover. Before the module terminates.
void CloseAllDocuments();

} // namespace hvhost
