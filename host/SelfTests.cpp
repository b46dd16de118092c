/*
 * Lists the registered self-tests or runs one of them. A run reports through two line sinks given
 * to a TestContext, whose counts then supply the summary line and the result.
 */
#include "SelfTests.h"

#include "zvcore/UTF16Streams.h"
#include "zvunittesting/UnitTesting.h"

namespace hvhost {

bool RunSelfTests(const std::string& name, bool trace, zvcore::UTF16OutputStream& out, zvcore::UTF16OutputStream& err)
{
    // Tested before the registry is asked, so a test registered under this word could not be run
    // by it.
    if (name == kListSelfTests) {
        for (const std::string& registered : zvunittesting::TestRegistry::GetTestNames())
            for (const std::string& path : zvunittesting::TestRegistry::ListTests(registered))
                out << path << "\n";
        out.Flush();
        return true;
    }
    if (!zvunittesting::TestRegistry::HasTest(name)) {
        err << "hvhost: --self-test: no test named \"" << name << "\"\n";
        err.Flush();
        return false;
    }
    // Each failure is a line on the error output as it comes; the summary is a result.
    auto failed = [&out, &err](const std::string& line) {
        // Pending output goes first, so a failure line follows the trace lines printed before it
        // when both streams reach one terminal.
        out.Flush();
        err << line << "\n";
        err.Flush();
    };
    auto print = [&out](const std::string& line) {
        out << line << "\n";
        out.Flush();
    };
    // Without --trace the tests' trace lines go nowhere.
    const zvunittesting::TestContext::LineSink traceSink =
        trace ? zvunittesting::TestContext::LineSink(print) : [](const std::string&) {};
    zvunittesting::TestContext context(failed, traceSink);
    zvunittesting::TestRegistry::RunTest(name, context);
    out << "self-test " << name << " passed=" << std::to_string(context.PassedCount())
        << " failed=" << std::to_string(context.FailedCount()) << "\n";
    out.Flush();
    // Only failures count: a run in which nothing was checked also returns true.
    return context.FailedCount() == 0;
}

} // namespace hvhost
