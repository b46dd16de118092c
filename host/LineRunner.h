#pragma once
// What every --edit, --session and --cd line goes through: its words checked, its echo and what it
// prints held until it is known to have run (a failed line prints nothing on the standard output,
// only its one line on the error output), the one path its failure takes, with usage errors
// marked for exit status 2, and the documents it made taken as the user's (UserDocuments.h).

#include <functional>
#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// Says on `err` why the line failed, as `KIND "LINE": WHY` (KIND "Edit", "Session", "CD layout").
/// With `usage`, and for a `why` that is "no verb", "unknown verb" or begins with "expected ", the
/// failure is a usage error: the run's exit status becomes 2. False.
bool FailLine(zvcore::UTF16OutputStream& err, const std::string& kind, const std::string& line, const std::string& why,
              bool usage = false);

/// Marks a usage error of this run (exit status 2); whether one was marked.
void NoteUsageError();
bool UsageErrorSeen();

/// Runs one line, printing on `out`; false when it failed (said on the error output).
using LineRun = std::function<bool(const std::string& line, zvcore::UTF16OutputStream& out)>;

/// Runs one line of a kind: a line whose words are not well formed (SplitLine) fails as a usage
/// error without running; a UsageError it throws fails it as one. The documents a line that ran
/// made are noted as the user's. False when it failed.
bool RunLine(const std::string& kind, const std::string& line, zvcore::UTF16OutputStream& out, const LineRun& run);

/// Runs the lines of one kind in order, each by RunLine and echoed first; what a line prints, its
/// echo too, reaches `out` only when it ran. The first line that fails ends the run, unless
/// `keepGoing`. False when one failed.
bool RunLines(const std::string& kind, const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out,
              bool keepGoing, const LineRun& run);

} // namespace hvhost
