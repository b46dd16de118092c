#pragma once
// Assertion and contract reporting. There is no dialog: a failed check is written to the trace
// channel "zvcore.Assert" at level 1 and to standard error, counted, and the caller goes on along its
// own failure path. The functions return true when the caller should break into a debugger, which
// happens only when one is attached and HV_BREAK_ON_ASSERT is set.

#include <cstdint>
#include <string>

namespace zvcore::debug {

/// `silence` (may be null) is the call site's "stay silent" flag: when it is set nothing is reported.
bool BreakAfterAssertDialog(bool* silence, const char* condition, const std::string& message,
                            const char* file, int line, const char* function);
bool BreakAfterContractDialog(bool* silence, const char* condition, const std::string& message,
                              const char* file, int line, const char* function);

bool IsDebuggerAttached();
/// How many checks have failed in this process (reported or silenced).
uint64_t FailedCheckCount();

} // namespace zvcore::debug

/// Evaluates to the condition; reports it when false. Use as `if (!HV_CHECK(x, "why")) return false;`.
#define HV_CHECK(cond, message)                                                                    \
    ((cond) ? true                                                                                 \
            : (::zvcore::debug::BreakAfterAssertDialog(nullptr, #cond, (message), __FILE__,      \
                                                       __LINE__, __func__),                        \
               false))
