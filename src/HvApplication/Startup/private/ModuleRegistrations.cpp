#include <mutex>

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

// The module has no "app." console commands yet.
void Initializer::RegisterAppConsoleCommands() {}

} // namespace app
