#pragma once
// What `hvhost --session "VERB ARGS"` does: the commands of a multitrack session driven as the
// editor drives them, one line at a time, each waited for until what it started has ended, and
// the session's state printed after each. The verbs are the rows of one table (SessionEdits.cpp);
// SessionHelp lists them.

#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// Runs one line on the active multitrack session (the first open one when another document is
/// active; `new` makes one and activates it), settles, and prints a line with the session's
/// duration, track and clip counts, time selection and newest history entry (not when quiet). Times
/// are taken in every form ParseTime reads. False, with a line
/// on `err` saying why, for an unknown verb, a bad argument, no session to run on, or a command
/// that changed nothing. Main thread; the module is up.
bool RunSessionEdit(const std::string& line, zvcore::UTF16OutputStream& out, zvcore::UTF16OutputStream& err);

/// Runs the lines in order. The first line that fails ends the run, unless `keepGoing`: then the
/// later lines still run. False when one failed.
bool RunSessionEdits(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out,
                     zvcore::UTF16OutputStream& err, bool keepGoing = false);

/// One line per verb: its form, for the help text.
std::vector<std::string> SessionVerbForms();

} // namespace hvhost
