#pragma once
// The built-in self-test suite "SessionHostTests".

namespace zvunittesting {
class Test;
}

namespace app {

class SessionHostTests {
public:
    /// A new suite named "SessionHostTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();
};

} // namespace app
