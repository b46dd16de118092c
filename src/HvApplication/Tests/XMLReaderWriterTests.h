#pragma once
// The built-in self-test suite "XMLReaderWriterTests".

namespace zvunittesting {
class Test;
}

namespace app {

class XMLReaderWriterTests {
public:
    /// A new suite named "XMLReaderWriterTests", owned by the caller.
    static zvunittesting::Test* CreateSuite();
};

} // namespace app
