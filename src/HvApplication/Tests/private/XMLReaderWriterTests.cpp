#include "Tests/XMLReaderWriterTests.h"

#include "zvunittesting/UnitTesting.h"

namespace app {

// The suite's cases join it as they are written.
zvunittesting::Test* XMLReaderWriterTests::CreateSuite() { return new zvunittesting::TestSuite("XMLReaderWriterTests"); }

} // namespace app
