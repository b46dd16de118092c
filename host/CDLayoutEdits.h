#pragma once
// The --cd lines: edits of the active CD layout document (a new one, tracks from open waveform
// documents and their CD-track markers, CD text, genre codes, pauses, moves and removals, undo).

#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// Runs the lines in order, each waited for, then prints the layout's track count, length and
/// newest history entry (unless quiet). The first line that fails (a line on `err` says why) ends
/// the run unless `keepGoing`. False when a line failed. Main thread; the module is up.
bool RunCDLayoutEdits(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out,
                      zvcore::UTF16OutputStream& err, bool keepGoing);

/// One line per verb, for the help text.
std::vector<std::string> CDLayoutVerbForms();

} // namespace hvhost
