#pragma once
// The built-in self-test suite "SerializationTests".

namespace zvunittesting {
class Test;
}

namespace app {

class SerializationTests {
public:
    /// A new suite named "SerializationTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();
};

} // namespace app
