#include <mutex>

#include "Diagnostics/SigningConsoleCommands.h"
#include "Startup/Initializer.h"
#include "zvunittesting/UnitTesting.h"

namespace app {

namespace {

// The module's suite; the built-in self-tests add their suites to it.
zvunittesting::Test* CreateModuleSuite() { return new zvunittesting::TestSuite("HvApplication"); }

} // namespace

void Initializer::RegisterUnitTests()
{
    static std::once_flag once;
    std::call_once(once, [] { zvunittesting::TestRegistry::RegisterTest("HvApplication", &CreateModuleSuite); });
}

void Initializer::RegisterAppConsoleCommands()
{
    // The application commands proper join here; the signature commands come after them.
    kpxsign::ConsoleCommands::RegisterCommands();
}

} // namespace app
