#pragma once
// The built-in self-test suite "TelvoObfuscatorTests": custom rules of the usage-value
// obfuscation, with and without prefix matching of the group and the name.

namespace zvunittesting {
class Test;
class TestContext;
} // namespace zvunittesting

namespace app {

class TelvoObfuscatorTests {
public:
    /// A new suite named "TelvoObfuscatorTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();

    void NoPrefixes(zvunittesting::TestContext& context);
    void SectionPrefix(zvunittesting::TestContext& context);
    void KeyPrefix(zvunittesting::TestContext& context);
    void SectionAndKeyPrefix(zvunittesting::TestContext& context);
};

} // namespace app
