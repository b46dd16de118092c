#pragma once
// The host's scripts (--script FILE.js [ARG...], --script-all FILE.js [ARG...]), run after the
// --batch lines, in order, each in a fresh engine heap with the time limit and memory cap of
// --script-time and --script-memory. --script-all publishes the classes and items kept from
// scripts otherwise. What console.log prints goes to the output; a script's failure is one line
// on the error output, "FILE.js:LINE: message".

#include <cstddef>
#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"

namespace hvhost {

struct ScriptLine {
    std::string file;
    std::vector<std::string> arguments;
    /// --script-all: excluded classes and items are published too.
    bool all = false;
};

struct ScriptLimits {
    double seconds = 60.0;
    size_t megabytes = 256;
};

/// The usage text of the script options.
extern const char* const kScriptUsage;

/// Takes a script option's FILE.js and ARG words from argv at `i` (the option's index), up to
/// the next hvhost option (-c, -h, --NAME); `i` ends at the last word taken. Throws UsageError
/// when no file follows.
ScriptLine TakeScriptLine(int argc, char** argv, int& i);

/// Runs the scripts in order, settling after each. The first that fails ends the chain unless
/// `keepGoing`. False when one failed. Main thread; the module is up.
bool RunScriptLines(const std::vector<ScriptLine>& scripts, const ScriptLimits& limits,
                    zvcore::UTF16OutputStream& out, bool keepGoing);

} // namespace hvhost
