/*
 * Builds small trees of suites and cases, registers factories for them by name, and checks what
 * running, listing and looking them up by dotted path gives back. Results come through a
 * TestContext, which counts passed and failed cases and hands text lines to a callback. Many cases
 * fail or throw on purpose, so a false result from RunTest is often the expected one. The registry
 * must be initialized before anything runs, while registrations remain after it is terminated.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "zvunittesting/UnitTesting.h"

namespace {

using namespace zvunittesting;

// Registrations outlast TearDown, so the tests here register under names of their own to avoid
// being refused as duplicates.
class Registry : public ::testing::Test {
protected:
    void SetUp() override { Initialize(); }
    void TearDown() override { Terminate(); }
};

// Gives one passing case and two failing ones, the first by a check and the second by an
// exception. The caller owns the new tree.
Test* MakeSuite()
{
    auto* suite = new TestSuite("Outer");
    suite->AddTest(new FunctionTestCase("passes", [](TestContext& c) { c.Check(1 + 1 == 2, "arithmetic"); }));
    auto* inner = new TestSuite("Inner");
    inner->AddTest(new FunctionTestCase("fails", [](TestContext& c) { c.Check(false, "always"); }));
    inner->AddTest(new FunctionTestCase("throws", [](TestContext&) { throw std::runtime_error("boom"); }));
    inner->AddTest(nullptr); // ignored
    suite->AddTest(inner);
    return suite;
}

TEST_F(Registry, RunsARegisteredSuiteByName)
{
    ASSERT_TRUE(TestRegistry::RegisterTest("RunsByName", &MakeSuite));
    std::vector<std::string> seen;
    TestContext context([&](const std::string& line) { seen.push_back(line); });
    // One failed case is enough to make the whole run return false; the exception is counted as a
    // failure and does not escape.
    EXPECT_FALSE(TestRegistry::RunTest("RunsByName", context));
    EXPECT_EQ(context.PassedCount(), 1u);
    EXPECT_EQ(context.FailedCount(), 2u);
    // The passing case writes no line. The paths start with the suite's own name, Outer, and not
    // with the registered name.
    EXPECT_EQ(seen, (std::vector<std::string>{"FAILED Outer.Inner.fails: always",
                                              "FAILED Outer.Inner.throws: exception: boom"}));
}

TEST_F(Registry, SuitesCountAndKeepTheirTestsInOrder)
{
    // Qualified because a bare Test inside a gtest fixture names the fixture's base class.
    std::unique_ptr<zvunittesting::Test> test(MakeSuite());
    auto* suite = dynamic_cast<TestSuite*>(test.get());
    ASSERT_NE(suite, nullptr);
    // GetTestCount sees direct children, the case and the inner suite. CountTestCases goes down
    // the tree: 1 + 2 = 3. The null test adds to neither.
    EXPECT_EQ(suite->GetTestCount(), 2u);
    EXPECT_EQ(suite->CountTestCases(), 3u);
    EXPECT_EQ(suite->GetTest(0)->GetName(), "passes");
    EXPECT_EQ(suite->GetTest(1)->GetName(), "Inner");
    // One past the last index gives null.
    EXPECT_EQ(suite->GetTest(2), nullptr);
}

TEST_F(Registry, FirstRegistrationOfANameStays)
{
    auto passing = [] {
        auto* s = new TestSuite("S");
        s->AddTest(new FunctionTestCase("ok", [](TestContext&) {}));
        // The cast gives the lambda the return type Test*, the same as MakeSuite.
        return static_cast<zvunittesting::Test*>(s);
    };
    ASSERT_TRUE(TestRegistry::RegisterTest("FirstStays", passing));
    EXPECT_FALSE(TestRegistry::RegisterTest("FirstStays", &MakeSuite));
    TestContext context;
    // Success proves that the first factory was kept, since MakeSuite would bring two failures.
    EXPECT_TRUE(TestRegistry::RunTest("FirstStays", context));
    EXPECT_EQ(context.FailedCount(), 0u);
}

TEST_F(Registry, RunningFailsClearlyWhenItCannot)
{
    TestContext context;
    EXPECT_FALSE(TestRegistry::RunTest("NoSuchTest", context));
    // A factory may return null; the run then reports failure.
    ASSERT_TRUE(TestRegistry::RegisterTest("MakesNothing", [] { return static_cast<zvunittesting::Test*>(nullptr); }));
    EXPECT_FALSE(TestRegistry::RunTest("MakesNothing", context));

    // Registrations outlive a restart of the registry, but nothing runs while it is down.
    ASSERT_TRUE(TestRegistry::RegisterTest("Survives", &MakeSuite));
    Terminate();
    EXPECT_FALSE(IsInitialized());
    EXPECT_TRUE(TestRegistry::IsRegistered("Survives"));
    EXPECT_FALSE(TestRegistry::RunTest("Survives", context));
    // The context was shared by all three refused runs, so zero shows that none of them counted a
    // case.
    EXPECT_EQ(context.PassedCount() + context.FailedCount(), 0u);
    // Brings the registry up again, both for the lookup below and for the Terminate in TearDown.
    Initialize();
    const auto names = TestRegistry::GetTestNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "Survives"), names.end());
}

// A suite class as the module writes them: cases are members, a fresh instance per case.
class Sample {
public:
    void SecondCheckFails(TestContext&)
    {
        // Passes, so the case must end at the second check and not simply at the first one it
        // meets.
        ZVUT_CHECK(1 + 1 == 2);
        ZVUT_CHECK_MSG(field_ == 7, "field was not seven");
        reached_after = true;
    }
    void SetsTheField(TestContext&)
    {
        ZVUT_CHECK(field_ == 0); // never set by the case before
        // Would make the next run of this member fail at the check above if the instance were
        // shared.
        field_ = 7;
    }
    void Traces(TestContext& context)
    {
        // The line end, \r\n, is not part of the line handed over: the callback gets "first".
        context.TraceOut() << "first\r\n" << std::flush;
        context.TraceOut() << "second\r\nthird"; // unfinished: handed over when the case ends
    }
    void Throws(TestContext&) { throw std::runtime_error("disk gone"); }

    // Static because the test cannot reach the instance a case ran on.
    static inline bool reached_after = false;

private:
    int field_ = 0;
};

// SetsTheField is added twice under different names, so a shared instance would show up as a
// failure of the second.
Test* MakeMemberSuite()
{
    auto* suite = new TestSuite("Module");
    auto* inner = new TestSuite("Sample");
    inner->AddTest(new TestCase<Sample>("SetsTheField", &Sample::SetsTheField));
    inner->AddTest(new TestCase<Sample>("SetsTheFieldAgain", &Sample::SetsTheField));
    inner->AddTest(new TestCase<Sample>("SecondCheckFails", &Sample::SecondCheckFails));
    inner->AddTest(new TestCase<Sample>("Traces", &Sample::Traces));
    inner->AddTest(new TestCase<Sample>("Throws", &Sample::Throws));
    suite->AddTest(inner);
    return suite;
}

TEST_F(Registry, AFailedCheckEndsTheCaseWithItsTextAndPlace)
{
    ASSERT_TRUE(TestRegistry::RegisterTest("Module", &MakeMemberSuite));
    std::vector<std::string> seen;
    TestContext context([&](const std::string& line) { seen.push_back(line); });
    // Static state lasts for the whole process, so reset it before the run.
    Sample::reached_after = false;
    EXPECT_FALSE(TestRegistry::RunTest("Module", context));
    EXPECT_FALSE(Sample::reached_after);
    // Both SetsTheField runs pass: each case has an instance of its own.
    EXPECT_EQ(context.PassedCount(), 3u);
    EXPECT_EQ(context.FailedCount(), 2u);
    // One failed check, three traced lines and one exception, in the order the cases were added.
    ASSERT_EQ(seen.size(), 5u);
    // rfind from position 0 tests for a prefix. The rest of the line names the function and the
    // place, which the next two checks look at piece by piece.
    EXPECT_EQ(seen[0].rfind("FAILED Module.Sample.SecondCheckFails: field_ == 7 : field was not seven (", 0), 0u)
        << seen[0];
    // Starts at "::" because compilers spell the unnamed namespace before it differently.
    EXPECT_NE(seen[0].find("::Sample::SecondCheckFails, "), std::string::npos) << seen[0];
    EXPECT_NE(seen[0].find("UnitTestingTest.cpp:"), std::string::npos) << seen[0];
    EXPECT_EQ((std::vector<std::string>(seen.begin() + 1, seen.end())),
              (std::vector<std::string>{"first", "second", "third", "FAILED Module.Sample.Throws: exception: disk gone"}));
}

TEST_F(Registry, RunsOneSuiteOrCaseByItsDottedPath)
{
    // A path begins with the registered name, Paths, although the suite calls itself Module.
    ASSERT_TRUE(TestRegistry::RegisterTest("Paths", &MakeMemberSuite));
    EXPECT_TRUE(TestRegistry::HasTest("Paths.Sample.Traces"));
    // In turn: an unknown child, an empty part, a step below a case, an empty path and an
    // unregistered name.
    for (const char* bad : {"Paths.Nope", "Paths..Sample", "Paths.Sample.Traces.More", "", "Nope"}) {
        TestContext context;
        EXPECT_FALSE(TestRegistry::HasTest(bad)) << bad;
        EXPECT_FALSE(TestRegistry::RunTest(bad, context)) << bad;
    }
    std::vector<std::string> seen;
    TestContext context([&](const std::string& line) { seen.push_back(line); });
    EXPECT_FALSE(TestRegistry::RunTest("Paths.Sample.Throws", context));
    // A case run by its path is reported under that path.
    EXPECT_EQ(seen, (std::vector<std::string>{"FAILED Paths.Sample.Throws: exception: disk gone"}));
    // The other failing case, SecondCheckFails, was not run.
    EXPECT_EQ(context.FailedCount(), 1u);
}

TEST_F(Registry, ListsEverySuiteAndCaseUnderAPathAsThePathsItRuns)
{
    ASSERT_TRUE(TestRegistry::RegisterTest("Listed", &MakeMemberSuite));
    const std::vector<std::string> all = TestRegistry::ListTests("Listed");
    // A suite comes before its children, which keep the order they were added in.
    EXPECT_EQ(all, (std::vector<std::string>{"Listed", "Listed.Sample", "Listed.Sample.SetsTheField",
                                             "Listed.Sample.SetsTheFieldAgain", "Listed.Sample.SecondCheckFails",
                                             "Listed.Sample.Traces", "Listed.Sample.Throws"}));
    for (const std::string& path : all)
        EXPECT_TRUE(TestRegistry::HasTest(path)) << path;
    EXPECT_EQ(TestRegistry::ListTests("Listed.Sample.Traces"), (std::vector<std::string>{"Listed.Sample.Traces"}));
    // An unknown path gives an empty list and not an exception.
    for (const char* bad : {"Listed.Nope", "", "Nope", "Listed..Sample"})
        EXPECT_TRUE(TestRegistry::ListTests(bad).empty()) << bad;
    Terminate();
    EXPECT_TRUE(TestRegistry::ListTests("Listed").empty()); // the registry is down
    Initialize();
}

// A plain TEST, as this text function is used without the registry being up.
TEST(QualifiedFunctionName, TakesTheNameOutOfASignature)
{
    EXPECT_EQ(QualifiedFunctionName("void app::LocStringTests::AppendDictionary(zvunittesting::TestContext&)"),
              "app::LocStringTests::AppendDictionary");
    EXPECT_EQ(QualifiedFunctionName("int f()"), "f");
    // The spaces and the comma inside the template arguments must not be taken for the end of the
    // return type.
    EXPECT_EQ(QualifiedFunctionName("void a::B<std::pair<int, int> >::C(int)"), "a::B<std::pair<int, int> >::C");
    // Without a parameter list the text comes back whole, spaces included.
    EXPECT_EQ(QualifiedFunctionName("no parameters"), "no parameters");
}

} // namespace
