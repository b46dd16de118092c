#include "Tests/LocStringTests.h"

#include "zvunittesting/UnitTesting.h"

namespace app {

// The suite's cases join it as they are written.
zvunittesting::Test* LocStringTests::CreateSuite() { return new zvunittesting::TestSuite("LocStringTests"); }

} // namespace app
