#include "Tests/TelvoObfuscatorTests.h"

#include "zvunittesting/UnitTesting.h"

namespace app {

// The suite's cases join it as they are written.
zvunittesting::Test* TelvoObfuscatorTests::CreateSuite() { return new zvunittesting::TestSuite("TelvoObfuscatorTests"); }

} // namespace app
