#pragma once
// The built-in self-test suite "UndoTests".

namespace zvunittesting {
class Test;
}

namespace app {

class UndoTests {
public:
    /// A new suite named "UndoTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();
};

} // namespace app
