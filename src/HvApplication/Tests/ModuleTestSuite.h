#pragma once
// The module's entry in the built-in test registry: the suite "HvApplication" holding the
// module's seven self-test suites.

namespace zvunittesting {
class Test;
}

namespace app {

/// Registers "HvApplication" with the test registry unless this process has done so already.
void RegisterModuleTestSuite();
/// The registry's creator: a new suite "HvApplication" with the seven suites, each made now.
zvunittesting::Test* CreateModuleTestSuite();

} // namespace app
