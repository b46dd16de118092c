#pragma once
// The built-in self-test suite "LocStringTests".

namespace zvunittesting {
class Test;
}

namespace app {

class LocStringTests {
public:
    /// A new suite named "LocStringTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();
};

} // namespace app
