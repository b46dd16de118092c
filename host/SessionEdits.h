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
/// duration, track and clip counts, time selection and newest history entry. False, with a line
/// on `err` saying why, for an unknown verb, a bad argument, no session to run on, or a command
/// that changed nothing. Main thread; the module is up.
bool RunSessionEdit(const std::string& line, zvcore::UTF16OutputStream& out, zvcore::UTF16OutputStream& err);

/// Runs the lines in order; the later lines still run after one failed. False when one failed.
bool RunSessionEdits(const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out,
                     zvcore::UTF16OutputStream& err);

/// One line per verb: its form, for the help text.
std::vector<std::string> SessionVerbForms();

} // namespace hvhost
