#include "Tests/SerializationTests.h"

#include "zvunittesting/UnitTesting.h"

namespace app {

// The suite's cases join it as they are written.
zvunittesting::Test* SerializationTests::CreateSuite() { return new zvunittesting::TestSuite("SerializationTests"); }

} // namespace app
