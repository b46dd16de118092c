/*
 * Turns the script options of the command line into ScriptLine records and runs them one after
 * another. TakeScriptLine consumes an option's words from argv; RunScriptLines builds a run
 * request from each record and the shared limits, loads the source through ReadScript, hands it to
 * RunScript and settles before the next one. Script output goes to the caller's stream and
 * failures to stderr, each flushed as it is written so that the two interleave in order.
 */
#include "ScriptRun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CommandRunner.h"
#include "EditSupport.h"
#include "zvcore/UTF16String.h"
#include "zvscriptingVS/ScriptEngine.h"

namespace hvhost {

const char* const kScriptUsage =
    "  --script FILE.js [ARG...]\n"
    "                      after the --batch lines, run the JavaScript file against the core and\n"
    "                      the documents open then (may be given several times; each runs in a\n"
    "                      fresh engine, in order, and the first that fails ends the chain unless\n"
    "                      --keep-going). The ARG words, up to the next option, are app.arguments;\n"
    "                      console.log lines go to the output; a script's failure (an uncaught\n"
    "                      error, the time limit, the memory cap) is printed as\n"
    "                      \"FILE.js:LINE: message\" on the error output\n"
    "  --script-all FILE.js [ARG...]\n"
    "                      the same, with the classes and items scripts do not see otherwise\n"
    "  --script-time S     the time limit of each script, in seconds (60 by default)\n"
    "  --script-memory MIB the memory cap of each script's engine, in MiB (256 by default)\n";

namespace {

// Decides where a script's ARG words stop. A word starting with "--" ends them whether or not the
// host knows it, but of the single-dash words only -c and -h do, so "-5" reaches the script as an
// argument.
bool IsHostOption(const char* word)
{
    return std::strcmp(word, "-c") == 0 || std::strcmp(word, "-h") == 0 || std::strncmp(word, "--", 2) == 0;
}

/// The file's text; false with the reason when it cannot be read (or is larger than `limit`).
bool ReadScript(const std::string& path, size_t limit, std::string& text, std::string& why)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The open may fail without setting errno; ENOENT then stands in, so the message never
        // describes error 0.
        why = std::strerror(errno ? errno : ENOENT);
        return false;
    }
    std::ostringstream content;
    // An empty file sets the fail bit of `content`, not the bad bit of `in`, so it passes the
    // check below and yields an empty source.
    content << in.rdbuf();
    if (in.bad()) {
        why = "it could not be read";
        return false;
    }
    text = content.str();
    // Counted in bytes; a file exactly at the limit passes. `text` is already filled when this
    // fails, so callers must go by the return value.
    if (text.size() > limit) {
        why = "it is larger than the memory cap";
        return false;
    }
    return true;
}

} // namespace

ScriptLine TakeScriptLine(int argc, char** argv, int& i)
{
    ScriptLine line;
    line.all = std::strcmp(argv[i], "--script-all") == 0;
    // An option in the file's place counts as a missing file: "--script --trace" throws instead of
    // running a file named "--trace".
    if (i + 1 >= argc || IsHostOption(argv[i + 1]))
        throw UsageError(std::string(argv[i]) + " takes a script file");
    line.file = argv[++i];
    // Looks one word ahead and advances `i` only onto words it takes. For "--script a.js 1 2 -c"
    // with the option at index 1, `i` ends at 4, the word "2", and "-c" is left for the caller.
    while (i + 1 < argc && !IsHostOption(argv[i + 1]))
        line.arguments.emplace_back(argv[++i]);
    return line;
}

bool RunScriptLines(const std::vector<ScriptLine>& scripts, const ScriptLimits& limits,
                    zvcore::UTF16OutputStream& out, bool keepGoing)
{
    bool allRan = true;
    for (const ScriptLine& script : scripts) {
        zvscripting::vellscript::ScriptRunRequest request;
        request.fileName = script.file;
        // The cast drops fractions of a millisecond: 1.5 seconds become 1500.
        request.settings.timeLimit = std::chrono::milliseconds(static_cast<long long>(limits.seconds * 1000.0));
        // MiB to bytes: 256 << 20 is 268435456. ReadScript gets the same figure as the largest
        // source it accepts.
        request.settings.memoryCap = limits.megabytes << 20;
        request.settings.ignoreExclusion = script.all;
        for (const std::string& argument : script.arguments)
            request.settings.arguments.push_back(zvcore::UTF8to16(argument));
        request.print = [&out](const std::string& line) {
            out << line << "\n";
            out.Flush();
        };
        request.printError = [](const std::string& line) {
            std::fputs((line + "\n").c_str(), stderr);
            std::fflush(stderr);
        };

        std::string why;
        bool ran = ReadScript(script.file, request.settings.memoryCap, request.source, why);
        if (!ran) {
            std::fprintf(stderr, "hvhost: the script \"%s\" cannot be run: %s\n", script.file.c_str(), why.c_str());
        } else {
            const zvscripting::vellscript::ScriptRunOutcome outcome = zvscripting::vellscript::RunScript(request);
            out.Flush();
            ran = outcome.succeeded;
            if (!ran)
                std::fprintf(stderr, "%s\n", outcome.error.c_str());
        }
        // Reached after a failure too, so even a script that stopped halfway is settled before the
        // next one starts or the chain ends.
        Settle();
        // Once false it stays false, so with `keepGoing` a later success does not hide an earlier
        // failure.
        allRan = allRan && ran;
        if (!ran && !keepGoing)
            break;
    }
    return allRan;
}

} // namespace hvhost
