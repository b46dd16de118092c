#pragma once
// The built-in test registry: named tests, grouped in suites, registered by a creator and run by
// name while the registry is up (between Initialize and Terminate). Registrations last for the
// process, so a module that registers once keeps its entry across restarts of the registry.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zvunittesting {

/// What a run reports: one line per failure, and counts of the test cases that passed and failed.
class TestContext {
public:
    using LineSink = std::function<void(const std::string&)>;

    TestContext() = default;
    /// `sink` receives every report line as it is made.
    explicit TestContext(LineSink sink) : sink_(std::move(sink)) {}

    /// Records a failed check of the case under way; false, so it can end a case: `return ctx.Check(..)`.
    bool Check(bool condition, const std::string& message);
    void Log(const std::string& line);

    size_t PassedCount() const { return passed_; }
    size_t FailedCount() const { return failed_; }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    friend class TestCase;
    friend class TestSuite;
    void BeginCase(const std::string& path);
    void EndCase();

    LineSink sink_;
    std::vector<std::string> path_;
    std::string currentCase_;
    bool caseFailed_ = false;
    size_t passed_ = 0;
    size_t failed_ = 0;
    std::vector<std::string> lines_;
};

class Test {
public:
    explicit Test(std::string name) : name_(std::move(name)) {}
    virtual ~Test() = default;
    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;

    const std::string& GetName() const { return name_; }
    /// Runs the test; true when every case passed.
    virtual bool Run(TestContext& context) = 0;
    virtual size_t CountTestCases() const = 0;

private:
    std::string name_;
};

/// One case: a function that checks through the context. An exception that leaves it fails the case.
class TestCase : public Test {
public:
    using Body = std::function<void(TestContext&)>;
    TestCase(std::string name, Body body) : Test(std::move(name)), body_(std::move(body)) {}

    bool Run(TestContext& context) override;
    size_t CountTestCases() const override { return 1; }

private:
    Body body_;
};

/// A named group of tests, run in the order they were added.
class TestSuite : public Test {
public:
    explicit TestSuite(std::string name) : Test(std::move(name)) {}

    /// Takes ownership of `test`; a null test is ignored.
    void AddTest(Test* test);
    size_t GetTestCount() const { return tests_.size(); }
    /// The test at `index`, or null past the end.
    Test* GetTest(size_t index) const;

    bool Run(TestContext& context) override;
    size_t CountTestCases() const override;

private:
    std::vector<std::unique_ptr<Test>> tests_;
};

/// Makes a new test each time it is called; the registry owns what it returns.
using TestCreator = std::function<Test*()>;

class TestRegistry {
public:
    /// Registers a creator under `name`; the first registration of a name stays. Returns whether
    /// this one was kept.
    static bool RegisterTest(const std::string& name, TestCreator creator);
    static bool IsRegistered(const std::string& name);
    /// Names in registration order.
    static std::vector<std::string> GetTestNames();
    /// Creates the test registered under `name`, runs it and destroys it. False when the registry
    /// is down, no test has the name, its creator made nothing, or a case failed.
    static bool RunTest(const std::string& name, TestContext& context);
};

void Initialize();
void Terminate();
bool IsInitialized();

} // namespace zvunittesting
