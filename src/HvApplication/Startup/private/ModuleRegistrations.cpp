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
    // The signature commands come last, after the application's own.
    kpxsign::ConsoleCommands::RegisterCommands();
}

} // namespace app
