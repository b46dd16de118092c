#include "Tests/UndoTests.h"

#include "zvunittesting/UnitTesting.h"

namespace app {

// The suite's cases join it as they are written.
zvunittesting::Test* UndoTests::CreateSuite() { return new zvunittesting::TestSuite("UndoTests"); }

} // namespace app
