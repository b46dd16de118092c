#pragma once
// The batch-action verb of the host's edits on a waveform document: any registered batch action,
// made by its id, given settings on the command line, applied to the document.

#include <optional>
#include <string>

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16Streams.h"

namespace app {
class BatchAction;
class WaveDocument;
} // namespace app

namespace hvhost {

/// Runs one edit line on the document when its verb is the batch-action verb, and settles, so that
/// what the action started has ended when it returns:
///   action ID [KEY=VALUE...] [last=1]
///     the batch action ID; with last=1 from its last-used settings; each KEY=VALUE written into its
///     settings first (KEY.SUB=VALUE into a sub-list, a list value comma-separated, each value read
///     as the type the action's own settings give that key)
/// Empty when the verb is another one. Throws UsageError for a missing or unknown id, an unknown
/// key or a value that does not read as its key's type. False, with a line on `out` saying why,
/// when the action refused its settings, could not be applied or its processing failed. Main
/// thread; the module is up.
/// The batch action of `step` (ID [KEY=VALUE...] [last=1], as the action verb takes them); null
/// when the action refused the settings. Throws UsageError, its text starting with `context`, for
/// a missing or unknown id, an unknown key or a value that does not read as its key's type.
boost::intrusive_ptr<app::BatchAction> MakeBatchAction(const std::vector<std::string>& step, const std::string& context);

std::optional<bool> RunBatchEdit(app::WaveDocument& document, const std::string& line, zvcore::UTF16OutputStream& out);

} // namespace hvhost
