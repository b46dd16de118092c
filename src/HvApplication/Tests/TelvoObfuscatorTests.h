#pragma once
// The built-in self-test suite "TelvoObfuscatorTests".

namespace zvunittesting {
class Test;
}

namespace app {

class TelvoObfuscatorTests {
public:
    /// A new suite named "TelvoObfuscatorTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();
};

} // namespace app
