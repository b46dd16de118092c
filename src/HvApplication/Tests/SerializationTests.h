#pragma once
// The built-in self-test suite "SerializationTests": values of the test settings file survive a
// write to disk and a fresh read.

namespace zvunittesting {
class Test;
class TestContext;
} // namespace zvunittesting

namespace app {

class SerializationTests {
public:
    /// A new suite named "SerializationTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();

    void WriteAndReadTestSettings(zvunittesting::TestContext& context);
};

} // namespace app
