#pragma once
// The host's run loop: one console command after another, each followed by the main-thread work it
// caused. Kept apart from main() so the loop itself can be tested in-process. Also what every line
// of the host shares: the standard output and error output it prints on (every line ending in a
// plain LF, whatever the core's streams end their lines with), the warnings, and the progress
// lines of long work.

#include <chrono>
#include <cstddef>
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

/// With `quiet` (--quiet) no progress lines, no auto-save status lines and no change summaries
/// are printed.
void SetQuiet(bool quiet);
bool IsQuiet();

/// Prints "progress NN%" on the error output (not when quiet).
void TellProgress(int percent);

/// Follows one operation's progress: a "progress NN%" line once it has run longer than a second,
/// at most one per tenth, and "progress 100%" once it has ended after any of them.
class ProgressLines {
public:
    /// The line to print now for `operation`, empty for none. An operation other than the one
    /// followed so far starts over (Ended first tells the end of that one).
    std::string Look(const hbe::AsyncOperation& operation);
    /// Whether `operation` is the one followed.
    bool Follows(const hbe::AsyncOperation& operation) const { return &operation == followed_; }
    /// The followed operation has ended: "progress 100%" when a line was printed for it, else
    /// empty. It is followed no more.
    std::string Ended();

private:
    const hbe::AsyncOperation* followed_ = nullptr;
    int told_ = 0;
};

/// The progress of work counted in items (the files of a batch): a "progress NN%" line once the
/// work has run longer than a second, at most one per tenth, and "progress 100%" at its end when
/// any was printed. Nothing when quiet.
class ItemProgress {
public:
    /// With `soon` the lines start at once, not after the first second.
    explicit ItemProgress(size_t total, bool soon = false);
    /// `done` of the items have ended.
    void Tell(size_t done);
    /// Every item has ended.
    void End();

private:
    const size_t total_;
    const bool soon_;
    const std::chrono::steady_clock::time_point started_;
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

/// What one line prints, held until it is known whether the line ran, then handed on (or dropped);
/// so is what the line's work prints later. A held output stays for the rest of the run: slots of
/// that work may hold its stream past the line.
class HeldOutput {
public:
    /// A new one, kept until the program ends.
    static HeldOutput& Make();

    zvcore::UTF16OutputStream& Stream() { return stream_; }
    /// Flushes the stream and hands what it held, and all it gets from now on, to `to` (null:
    /// drops it).
    void SendTo(zvcore::UTF16OutputStream* to);

private:
    HeldOutput() = default;

    zvcore::UTF16String held_;
    bool decided_ = false;
    zvcore::UTF16OutputStream* to_ = nullptr;
    zvcore::UTF16OutputStream stream_{[this](const zvcore::UTF16String& text) { Take(text); }};

    void Take(const zvcore::UTF16String& text);
};

/// Runs each command line, flushing after each and settling before the next one. What a command
/// prints goes to `out`, or to the error output when the command was unknown or failed. False
/// when one was unknown or failed (the later ones still run).
bool RunCommands(const std::vector<std::string>& commands, zvcore::UTF16OutputStream& out);

} // namespace hvhost
