/*
 * Reports failed assertions and contract checks. Both entry points go through one routine that
 * counts the failure, builds a one-piece report, and sends it to a trace channel and, unless
 * HV_QUIET_ASSERTS is set, to stderr. The result tells the caller whether to break: it is true
 * when HV_BREAK_ON_ASSERT is set and a debugger is attached.
 */
#include "zvcore/debug/Assert.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "zvcore/debug/Trace.h"

namespace zvcore::debug {

namespace {

std::atomic<uint64_t> gFailedChecks{0};

bool Report(const char* kind, bool* silence, const char* condition, const std::string& message,
            const char* file, int line, const char* function)
{
    // Counted before the silence test, so FailedCheckCount also includes failures whose report is
    // suppressed.
    gFailedChecks.fetch_add(1);
    if (silence && *silence)
        return false;
    std::ostringstream text;
    text << kind << " failed: (" << (condition ? condition : "") << ") " << message;
    // A message ending in a newline puts the location on its own line; with an empty one, the
    // blank after the parenthesis already separates.
    if (!message.empty() && message.back() != '\n')
        text << ' ';
    text << "at " << (file ? file : "?") << ':' << line << " in " << (function ? function : "?");
    std::string report = text.str();
    while (!report.empty() && (report.back() == '\n' || report.back() == '\r'))
        report.pop_back();
    static const TraceChannel channel("zvcore.Assert", 1);
    channel(report);
    if (!std::getenv("HV_QUIET_ASSERTS"))
        std::fprintf(stderr, "%s\n", report.c_str());
    return std::getenv("HV_BREAK_ON_ASSERT") != nullptr && IsDebuggerAttached();
}

} // namespace

bool BreakAfterAssertDialog(bool* silence, const char* condition, const std::string& message,
                            const char* file, int line, const char* function)
{
    return Report("Assertion", silence, condition, message, file, line, function);
}

bool BreakAfterContractDialog(bool* silence, const char* condition, const std::string& message,
                              const char* file, int line, const char* function)
{
    return Report("Contract", silence, condition, message, file, line, function);
}

bool IsDebuggerAttached()
{
    // On Linux this file holds "TracerPid:" followed by the tracing process's id, 0 when there is
    // none. If it cannot be opened, the loop ends at once and the answer is false.
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "TracerPid:") {
            int pid = 0;
            status >> pid;
            return pid != 0;
        }
    }
    return false;
}

uint64_t FailedCheckCount() { return gFailedChecks.load(); }

} // namespace zvcore::debug
