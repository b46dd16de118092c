#pragma once
// --self-test: the module's built-in self-tests, run through the test registry.

#include <string>

namespace zvcore {
class UTF16OutputStream;
}

namespace hvhost {

/// The name that lists the tests instead of running one.
inline constexpr const char* kListSelfTests = "list";

/// Runs the registered test or suite `name` ("HvApplication", or a dotted path to one suite or
/// case) on the calling (main) thread: each failure line on `err` as it comes, the tests' trace
/// lines on `out` when `trace`, then "self-test NAME passed=P failed=F" on `out`. False, after
/// saying so on `err`, when no test has the name, or when a case failed. With the name "list",
/// prints the path of every registered test, suite and case on `out`, one a line, in the order
/// they run, and runs nothing.
bool RunSelfTests(const std::string& name, bool trace, zvcore::UTF16OutputStream& out, zvcore::UTF16OutputStream& err);

} // namespace hvhost
