#pragma once
// --self-test: the module's built-in self-tests, run through the test registry.

#include <string>

namespace zvcore {
class UTF16OutputStream;
}

namespace hvhost {

/// Runs the registered test or suite `name` ("HvApplication", or a dotted path to one suite or
/// case) on the calling (main) thread: each failure line on `out` as it comes, the tests' trace
/// lines too when `trace`, then "self-test NAME passed=P failed=F". False, after saying so on
/// `err`, when no test has the name, or when a case failed.
bool RunSelfTests(const std::string& name, bool trace, zvcore::UTF16OutputStream& out, zvcore::UTF16OutputStream& err);

} // namespace hvhost
