/*
 * Checks the test suite that the application registers under the name HvApplication. One test
 * repeats the registration and counts the entries, one builds the suite directly and walks its
 * children, and one runs it by name through the registry and examines what was reported. The tests
 * that use the registry register the suite themselves, so they do not depend on running in a
 * certain order.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Startup/Initializer.h"
#include "TempFolders.h"
#include "Tests/ModuleTestSuite.h"
#include "zvunittesting/UnitTesting.h"

TEST(ModuleTestSuite, RegisteredOncePerProcess)
{
    app::Initializer::RegisterUnitTests();
    app::Initializer::RegisterUnitTests();
    app::RegisterModuleTestSuite();
    const std::vector<std::string> names = zvunittesting::TestRegistry::GetTestNames();
    // Counted rather than just found, so a second entry left by one of the three calls above would
    // give 2.
    EXPECT_EQ(std::count(names.begin(), names.end(), "HvApplication"), 1);
}

TEST(ModuleTestSuite, HoldsTheSevenSuitesInOrder)
{
    std::unique_ptr<zvunittesting::Test> test(app::CreateModuleTestSuite());
    auto* suite = dynamic_cast<zvunittesting::TestSuite*>(test.get());
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->GetName(), "HvApplication");
    const char* expected[] = {"TelvoObfuscatorTests", "LocStringTests", "PListComparisonTests", "SerializationTests",
                              "SessionHostTests",     "UndoTests",      "XMLReaderWriterTests"};
    // Must stop the test on a mismatch: the loop below indexes by the expected count and would run
    // past the end of a shorter suite.
    ASSERT_EQ(suite->GetTestCount(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(suite->GetTest(i)->GetName(), expected[i]);
}

// The suites read the shipped dictionaries and write into the temporary folder: folders of the
// test's own, laid out as an installation.
class ModuleTestSuiteRun : public hvtest::IsolatedFolders {};

TEST_F(ModuleTestSuiteRun, RunsThroughTheRegistry)
{
    hvtest::InstallShippedResources(AppDir());
    app::Initializer::RegisterUnitTests();
    zvunittesting::Initialize();
    std::vector<std::string> failures;
    zvunittesting::TestContext context([&](const std::string& line) { failures.push_back(line); },
                                       [](const std::string&) {});
    zvunittesting::TestRegistry::RunTest("HvApplication", context);
    // No session plug-ins are installed here, so only the session host's case fails.
    EXPECT_EQ(context.PassedCount(), 20u);
    ASSERT_EQ(failures.size(), 1u);
    // rfind limited to position 0 makes this a prefix test, so the names after the colon may vary.
    EXPECT_EQ(failures[0].rfind("FAILED HvApplication.SessionHostTests.SessionHostPlugInTests: false : Missing Plug-Ins:", 0), 0u)
        << failures[0];
    zvunittesting::Terminate();
}
