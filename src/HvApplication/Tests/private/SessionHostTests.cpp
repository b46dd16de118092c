#include "Tests/SessionHostTests.h"

#include "zvunittesting/UnitTesting.h"

namespace app {

// The suite's cases join it as they are written.
zvunittesting::Test* SessionHostTests::CreateSuite() { return new zvunittesting::TestSuite("SessionHostTests"); }

} // namespace app
