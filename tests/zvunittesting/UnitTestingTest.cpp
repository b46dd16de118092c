#include <stdexcept>

#include <gtest/gtest.h>

#include "zvunittesting/UnitTesting.h"

namespace {

using namespace zvunittesting;

class Registry : public ::testing::Test {
protected:
    void SetUp() override { Initialize(); }
    void TearDown() override { Terminate(); }
};

Test* MakeSuite()
{
    auto* suite = new TestSuite("Outer");
    suite->AddTest(new TestCase("passes", [](TestContext& c) { c.Check(1 + 1 == 2, "arithmetic"); }));
    auto* inner = new TestSuite("Inner");
    inner->AddTest(new TestCase("fails", [](TestContext& c) { c.Check(false, "always"); }));
    inner->AddTest(new TestCase("throws", [](TestContext&) { throw std::runtime_error("boom"); }));
    inner->AddTest(nullptr); // ignored
    suite->AddTest(inner);
    return suite;
}

TEST_F(Registry, RunsARegisteredSuiteByName)
{
    ASSERT_TRUE(TestRegistry::RegisterTest("RunsByName", &MakeSuite));
    std::vector<std::string> seen;
    TestContext context([&](const std::string& line) { seen.push_back(line); });
    EXPECT_FALSE(TestRegistry::RunTest("RunsByName", context));
    EXPECT_EQ(context.PassedCount(), 1u);
    EXPECT_EQ(context.FailedCount(), 2u);
    EXPECT_EQ(seen, (std::vector<std::string>{"FAILED Outer.Inner.fails: always",
                                              "FAILED Outer.Inner.throws: exception: boom"}));
}

TEST_F(Registry, SuitesCountAndKeepTheirTestsInOrder)
{
    std::unique_ptr<zvunittesting::Test> test(MakeSuite());
    auto* suite = dynamic_cast<TestSuite*>(test.get());
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->GetTestCount(), 2u);
    EXPECT_EQ(suite->CountTestCases(), 3u);
    EXPECT_EQ(suite->GetTest(0)->GetName(), "passes");
    EXPECT_EQ(suite->GetTest(1)->GetName(), "Inner");
    EXPECT_EQ(suite->GetTest(2), nullptr);
}

TEST_F(Registry, FirstRegistrationOfANameStays)
{
    auto passing = [] {
        auto* s = new TestSuite("S");
        s->AddTest(new TestCase("ok", [](TestContext&) {}));
        return static_cast<zvunittesting::Test*>(s);
    };
    ASSERT_TRUE(TestRegistry::RegisterTest("FirstStays", passing));
    EXPECT_FALSE(TestRegistry::RegisterTest("FirstStays", &MakeSuite));
    TestContext context;
    EXPECT_TRUE(TestRegistry::RunTest("FirstStays", context));
    EXPECT_EQ(context.FailedCount(), 0u);
}

TEST_F(Registry, RunningFailsClearlyWhenItCannot)
{
    TestContext context;
    EXPECT_FALSE(TestRegistry::RunTest("NoSuchTest", context));
    ASSERT_TRUE(TestRegistry::RegisterTest("MakesNothing", [] { return static_cast<zvunittesting::Test*>(nullptr); }));
    EXPECT_FALSE(TestRegistry::RunTest("MakesNothing", context));

    // Registrations outlive a restart of the registry, but nothing runs while it is down.
    ASSERT_TRUE(TestRegistry::RegisterTest("Survives", &MakeSuite));
    Terminate();
    EXPECT_FALSE(IsInitialized());
    EXPECT_TRUE(TestRegistry::IsRegistered("Survives"));
    EXPECT_FALSE(TestRegistry::RunTest("Survives", context));
    EXPECT_EQ(context.PassedCount() + context.FailedCount(), 0u);
    Initialize();
    const auto names = TestRegistry::GetTestNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Survives"), names.end());
}

} // namespace
