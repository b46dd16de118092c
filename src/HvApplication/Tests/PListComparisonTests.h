#pragma once
// The built-in self-test suite "PListComparisonTests": equality and inequality of property lists,
// from empty lists to lists holding every value type, nested lists and arrays.

namespace zvunittesting {
class Test;
class TestContext;
} // namespace zvunittesting

namespace app {

class PListComparisonTests {
public:
    /// A new suite named "PListComparisonTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();

    void IdenticalLists(zvunittesting::TestContext& context);
    void CopiedLists(zvunittesting::TestContext& context);
    void EmptyLists(zvunittesting::TestContext& context);
    void NonIdenticalLists(zvunittesting::TestContext& context);
    void AllTypes(zvunittesting::TestContext& context);
    void ConvolutedLists(zvunittesting::TestContext& context);
    void ArrayInList(zvunittesting::TestContext& context);
};

} // namespace app
