#pragma once
// The host's run loop: one console command after another, each followed by the main-thread work it
// caused. Kept apart from main() so the loop itself can be tested in-process. Also what every line
// of the host shares: the standard output and error output it prints on (every line ending in a
// plain LF, whatever the core's streams end their lines with), the warnings, and the progress
// lines of long work.

#include <string>
#include <vector>

#include "hbe/AsyncOperation.h"
#include "zvcore/UTF16Streams.h"

namespace hvhost {

/// The program's standard output and standard error. Each CR LF written (the core's console
/// streams end their lines so) reaches the terminal as LF; text is handed on at every flush.
zvcore::UTF16OutputStream& StandardOutput();
zvcore::UTF16OutputStream& StandardError();

/// Where failures, warnings and progress lines go: standard error, unless a test set another.
zvcore::UTF16OutputStream& ErrorOutput();
/// Sends them to `stream` instead (null: standard error again).
void SetErrorOutput(zvcore::UTF16OutputStream* stream);

/// Prints "warning: WHAT" on the error output.
void Warn(const std::string& what);

/// With `quiet` (--quiet) no progress lines and no change summaries are printed.
void SetQuiet(bool quiet);
bool IsQuiet();

/// Follows one operation's progress: a "progress NN%" line once it has run longer than a second,
/// at most one per tenth, never for 100 % (its end says that).
class ProgressLines {
public:
    /// The line to print now for `operation`, empty for none. An operation other than the one
    /// followed so far starts over.
    std::string Look(const hbe::AsyncOperation& operation);

private:
    const hbe::AsyncOperation* followed_ = nullptr;
    int told_ = 0;
};

/// Pumps the main-thread queue until nothing in it is due and the back end is idle: no operation
/// waits, runs, or has ended without its finished signal having been delivered. Calls posted for
/// later are left for later. Prints the progress of running operations unless quiet. Main thread
/// only.
void Settle();

/// Pumps the main-thread queue for `seconds` of real time, so timers such as auto-save run, then
/// settles. Main thread only.
void Idle(double seconds);

/// Runs each command line, flushing after each and settling before the next one. What a command
/// prints goes to `out`, or to the error output when the command was unknown or failed. False
/// when one was unknown or failed (the later ones still run).
bool RunCommands(const std::vector<std::string>& commands, zvcore::UTF16OutputStream& out);

} // namespace hvhost
