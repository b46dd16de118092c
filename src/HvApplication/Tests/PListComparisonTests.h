#pragma once
// The built-in self-test suite "PListComparisonTests".

namespace zvunittesting {
class Test;
}

namespace app {

class PListComparisonTests {
public:
    /// A new suite named "PListComparisonTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();
};

} // namespace app
