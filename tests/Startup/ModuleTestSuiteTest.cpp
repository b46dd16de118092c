#include <algorithm>
#include <memory>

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
    zvunittesting::TestContext context;
    EXPECT_TRUE(zvunittesting::TestRegistry::RunTest("HvApplication", context));
    EXPECT_EQ(context.FailedCount(), 0u);
    zvunittesting::Terminate();
}
