#include "Tests/PListComparisonTests.h"

#include "zvunittesting/UnitTesting.h"

namespace app {

// The suite's cases join it as they are written.
zvunittesting::Test* PListComparisonTests::CreateSuite() { return new zvunittesting::TestSuite("PListComparisonTests"); }

} // namespace app
