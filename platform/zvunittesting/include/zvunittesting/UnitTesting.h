#pragma once
// The built-in test registry: named tests, grouped in suites, registered by a creator and run by
// name while the registry is up (between Initialize and Terminate). Registrations last for the
// process, so a module that registers once keeps its entry across restarts of the registry.
//
// A case ends at its first failed check: ThrowTestFailure (or the ZVUT_CHECK macros over it)
// leaves the case, which records one line "FAILED <suite path>.<case>: <text> (<function>,
// <file>:<line>)". Any other exception that leaves a case fails it with its message.

#include <cstddef>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace zvunittesting {

/// Where a check stands in the source: the test function's qualified name, the file and the line.
struct LocationInfo {
    std::string function;
    std::string file;
    int line = 0;
};

/// The qualified function name out of a compiler's decorated signature: "void a::B::C(int)" gives
/// "a::B::C". What cannot be parsed comes back as it is.
std::string QualifiedFunctionName(const char* signature);

/// Ends the running case with a failure: `text` is the check as written, with " : " and a message
/// when the check has one. Never returns.
[[noreturn]] void ThrowTestFailure(const std::string& text, LocationInfo location);

/// What a run reports: one line per failure, counts of the test cases that passed and failed, and
/// the trace the cases write.
class TestContext {
public:
    using LineSink = std::function<void(const std::string&)>;

    TestContext();
    /// `sink` receives every report line and every flushed trace line as it is made; with a
    /// `traceSink`, the trace lines go there instead.
    explicit TestContext(LineSink sink, LineSink traceSink = {});
    ~TestContext();
    TestContext(const TestContext&) = delete;
    TestContext& operator=(const TestContext&) = delete;

    /// Records a failed check of the case under way and lets the case go on; false, so it can end
    /// a case: `return ctx.Check(..)`.
    bool Check(bool condition, const std::string& message);
    void Log(const std::string& line);

    /// The case's trace. Each line ends with "\r\n"; a flush hands every complete line to the sink
    /// (without its line end), and whatever is left is handed over when the case ends.
    std::ostringstream& TraceOut() const;

    size_t PassedCount() const { return passed_; }
    size_t FailedCount() const { return failed_; }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    friend class TestCaseBase;
    friend class TestSuite;
    friend class TestRegistry;
    void BeginCase(const std::string& path);
    void EndCase();
    void DeliverTrace(std::string text);

    struct Trace;
    LineSink sink_;
    LineSink traceSink_;
    std::vector<std::string> path_;
    std::string currentCase_;
    bool caseFailed_ = false;
    size_t passed_ = 0;
    size_t failed_ = 0;
    std::vector<std::string> lines_;
    std::unique_ptr<Trace> trace_;
};

class TestCaseBase;
class TestSuite;

/// Walks a tree of tests; a visit returns false to stop the walk.
class TestVisitor {
public:
    virtual ~TestVisitor() = default;
    virtual bool VisitCase(TestCaseBase& test) = 0;
    virtual bool VisitSuite(TestSuite& suite) = 0;
};

class Test {
public:
    explicit Test(std::string name) : name_(std::move(name)) {}
    virtual ~Test() = default;
    Test(const Test&) = delete;
    Test& operator=(const Test&) = delete;

    const std::string& GetName() const { return name_; }
    virtual bool Accept(TestVisitor& visitor) = 0;
    /// Runs the test; true when every case passed.
    virtual bool Run(TestContext& context) = 0;
    virtual size_t CountTestCases() const = 0;

private:
    std::string name_;
};

/// One case. Its body runs inside Run, which records how it ended.
class TestCaseBase : public Test {
public:
    explicit TestCaseBase(std::string name) : Test(std::move(name)) {}

    bool Accept(TestVisitor& visitor) override { return visitor.VisitCase(*this); }
    bool Run(TestContext& context) final;
    size_t CountTestCases() const final { return 1; }

protected:
    virtual void RunBody(TestContext& context) = 0;
};

/// A case whose body is a function that checks through the context.
class FunctionTestCase : public TestCaseBase {
public:
    using Body = std::function<void(TestContext&)>;
    FunctionTestCase(std::string name, Body body) : TestCaseBase(std::move(name)), body_(std::move(body)) {}

protected:
    void RunBody(TestContext& context) override
    {
        if (body_)
            body_(context);
    }

private:
    Body body_;
};

/// A case that runs a member function of a suite class on a fresh instance, so no state passes
/// from one case to the next.
template <typename T>
class TestCase : public TestCaseBase {
public:
    using Member = void (T::*)(TestContext&);
    TestCase(std::string name, Member member) : TestCaseBase(std::move(name)), member_(member) {}

protected:
    void RunBody(TestContext& context) override
    {
        T instance;
        (instance.*member_)(context);
    }

private:
    Member member_;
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
    /// The child test of that name, or null.
    Test* FindTest(const std::string& name) const;

    /// Visits the suite, then its tests in order while the visitor goes on.
    bool Accept(TestVisitor& visitor) override;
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
    /// Whether `path` names a test: a registered name, or a dotted path from one through its
    /// suites ("HvApplication.UndoTests"). Creates the test to look, so only while the registry is up.
    static bool HasTest(const std::string& path);
    /// The path and the path of every suite and case under it, in the order they run (a suite
    /// before its tests): the names RunTest takes. Empty when no test has the path. Creates the
    /// test to look, so only while the registry is up.
    static std::vector<std::string> ListTests(const std::string& path);
    /// Creates the test registered under the first part of `path`, runs the test the path names
    /// (failure lines carry the whole path) and destroys it. False when the registry is down, no
    /// test has the path, its creator made nothing, or a case failed.
    static bool RunTest(const std::string& path, TestContext& context);
};

void Initialize();
void Terminate();
bool IsInitialized();

} // namespace zvunittesting

/// The place of the line it stands on, for a check made in a helper on behalf of a case.
#define ZVUT_HERE                                                                                    \
    ::zvunittesting::LocationInfo { ::zvunittesting::QualifiedFunctionName(__PRETTY_FUNCTION__), __FILE__, __LINE__ }

/// Ends the case unless `expr` holds; the failure text is the expression as written.
#define ZVUT_CHECK(expr)                                                                             \
    do {                                                                                             \
        if (!(expr))                                                                                 \
            ::zvunittesting::ThrowTestFailure(                                                       \
                #expr, {::zvunittesting::QualifiedFunctionName(__PRETTY_FUNCTION__), __FILE__, __LINE__}); \
    } while (false)

/// As ZVUT_CHECK, with " : " and `message` after the expression.
#define ZVUT_CHECK_MSG(expr, message)                                                                \
    do {                                                                                             \
        if (!(expr))                                                                                 \
            ::zvunittesting::ThrowTestFailure(                                                       \
                std::string(#expr " : ") + (message),                                                \
                {::zvunittesting::QualifiedFunctionName(__PRETTY_FUNCTION__), __FILE__, __LINE__});  \
    } while (false)
