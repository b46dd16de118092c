/*
 * Gives the test registry one creator function for the whole module, and builds the suite tree
 * when that function is called.
 */
#include "Tests/ModuleTestSuite.h"

#include <atomic>

#include "Tests/LocStringTests.h"
#include "Tests/PListComparisonTests.h"
#include "Tests/SerializationTests.h"
#include "Tests/SessionHostTests.h"
#include "Tests/TelvoObfuscatorTests.h"
#include "Tests/UndoTests.h"
#include "Tests/XMLReaderWriterTests.h"
#include "zvunittesting/UnitTesting.h"

namespace app {

namespace {
// Set once and not cleared again in this file.
std::atomic<bool> gRegistered{false};
} // namespace

// A caller that returns early knows that registration was claimed, not that the other thread has
// finished it.
void RegisterModuleTestSuite()
{
    // Claimed before registering, so two threads cannot both register.
    if (gRegistered.exchange(true))
        return;
    zvunittesting::TestRegistry::RegisterTest("HvApplication", &CreateModuleTestSuite);
}

zvunittesting::Test* CreateModuleTestSuite()
{
    // Nothing is cached, so two calls give two separate trees.
    auto* suite = new zvunittesting::TestSuite("HvApplication");
    suite->AddTest(TelvoObfuscatorTests::CreateSuite());
    suite->AddTest(LocStringTests::CreateSuite());
    suite->AddTest(PListComparisonTests::CreateSuite());
    suite->AddTest(SerializationTests::CreateSuite());
    suite->AddTest(SessionHostTests::CreateSuite());
    suite->AddTest(UndoTests::CreateSuite());
    suite->AddTest(XMLReaderWriterTests::CreateSuite());
    return suite;
}

} // namespace app
