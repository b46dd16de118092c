#pragma once
// The built-in self-test suite "UndoTests": the undo library end to end on a small object of the
// suite's own (a name and a number), two actions, a compound of both and a clear-stack action.

namespace zvunittesting {
class Test;
class TestContext;
} // namespace zvunittesting

namespace app {

class UndoTests {
public:
    /// A new suite named "UndoTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();

    void UndoRedoTest(zvunittesting::TestContext& context);
};

} // namespace app
