#pragma once
// The built-in self-test suite "SessionHostTests": the session plug-in host has loaded the session
// plug-ins this build installs (the native session plug-in), and names the missing ones when it
// has not.

namespace zvunittesting {
class Test;
class TestContext;
} // namespace zvunittesting

namespace app {

class SessionHostTests {
public:
    /// A new suite named "SessionHostTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();

    void SessionHostPlugInTests(zvunittesting::TestContext& context);
};

} // namespace app
