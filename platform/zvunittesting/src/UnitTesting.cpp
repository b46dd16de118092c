/*
 * Runs trees of named tests and gathers their results in a context that holds the current path,
 * the counts and the log lines. Suites own their children and run them in order; a case runs its
 * body and turns whatever it throws into a failed check. Creators sit by name in one registry for
 * the whole process. A dotted path is split, its first part picks the creator that builds a fresh
 * tree, and the other parts are followed down through the suites. Nothing can be built until
 * Initialize has been called, though names can be registered before that.
 */
#include "zvunittesting/UnitTesting.h"

#include <exception>
#include <mutex>
#include <utility>

namespace zvunittesting {

namespace {

struct Entry {
    std::string name;
    TestCreator creator;
};

// The mutex guards both other fields. Names are unique because RegisterTest looks for the name
// under the same lock that it adds it under.
struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
    // Checked by CreateRoot alone: registering a test and asking for names work whether it is set
    // or not.
    bool up = false;
};

Registry& Reg()
{
    // Built on first use, so a test can be registered from a static initialiser in another source
    // file, whatever order those run in.
    static Registry registry;
    return registry;
}

// The caller holds the registry's lock.
const Entry* Find(const Registry& registry, const std::string& name)
{
    // The result points into the vector, so it holds only until the lock is released: a later
    // registration may move the entries.
    for (const Entry& e : registry.entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

std::string JoinPath(const std::vector<std::string>& path)
{
    std::string joined;
    for (const std::string& part : path) {
        if (!joined.empty())
            joined += '.';
        joined += part;
    }
    return joined;
}

// What ThrowTestFailure throws: caught only by the running case.
struct TestFailure {
    std::string text;
    LocationInfo location;
};

// Splits "HvApplication.UndoTests" into its parts; empty parts make the path invalid.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t dot = path.find('.', start);
        // For "A.B" the first pass stores "A" and moves start to 2, the second finds no dot,
        // stores "B" and returns. "", ".A", "A." and "A..B" each yield an empty part.
        parts.push_back(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (parts.back().empty())
            return {};
        if (dot == std::string::npos)
            return parts;
        start = dot + 1;
    }
}

// The test the parts after the first name below `root`, or null.
Test* Descend(Test* root, const std::vector<std::string>& parts)
{
    Test* test = root;
    // Starts at 1 because the root was made from parts[0]. A case in the middle of a path fails
    // the cast and ends the walk with null.
    for (size_t i = 1; test && i < parts.size(); ++i) {
        auto* suite = dynamic_cast<TestSuite*>(test);
        test = suite ? suite->FindTest(parts[i]) : nullptr;
    }
    return test;
}

} // namespace

// Cuts "void ns::T<int>::Run(int)" down to "ns::T<int>::Run": the parenthesis is found at 20 and
// the name begins at 5. Null gives an empty string, and a text without a parameter list comes back
// whole.
std::string QualifiedFunctionName(const char* signature)
{
    if (!signature)
        return {};
    const std::string text(signature);
    // The name ends where the parameter list begins: the first '(' outside template brackets.
    int depth = 0;
    size_t open = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == '(' && depth == 0) {
            open = i;
            break;
        }
    }
    if (open == std::string::npos)
        return text;
    // It begins after the last blank outside template brackets before it (the return type's end).
    size_t begin = 0;
    depth = 0;
    // Walks backwards, so '>' enters a bracket pair and '<' leaves it. With no blank found, as for
    // a constructor, the name begins at 0.
    for (size_t i = open; i-- > 0;) {
        const char c = text[i];
        if (c == '>')
            ++depth;
        else if (c == '<')
            --depth;
        else if (c == ' ' && depth == 0) {
            begin = i + 1;
            break;
        }
    }
    return text.substr(begin, open - begin);
}

// The exception has to reach TestCaseBase::Run, so call this on the thread that runs the body.
// TestFailure does not derive from std::exception, so a handler for that type in the body lets it
// pass.
void ThrowTestFailure(const std::string& text, LocationInfo location)
{
    throw TestFailure{text, std::move(location)};
}

// The trace of a context: a string stream whose buffer hands complete lines to the context when
// it is flushed.
struct TestContext::Trace {
    class LineBuffer : public std::stringbuf {
    public:
        // At the end after each str(): what is left of a line is written on, not over.
        explicit LineBuffer(TestContext& owner) : std::stringbuf(std::ios_base::out | std::ios_base::ate), owner_(owner) {}

        // Hands over the complete lines, or with `all` everything written so far.
        void Deliver(bool all)
        {
            std::string text = str();
            const size_t end = all ? text.size() : text.rfind('\n') + 1; // npos + 1 == 0
            if (end == 0)
                return;
            // The unfinished rest goes back before the owner is called, so a sink that writes to
            // the trace adds to it. "ab\ncd" delivers "ab\n" and keeps "cd".
            str(text.substr(end));
            text.resize(end);
            owner_.DeliverTrace(std::move(text));
        }

    protected:
        int sync() override
        {
            Deliver(false);
            return 0;
        }

    private:
        TestContext& owner_;
    };

    // The qualified name reaches the setter that the string stream's own rdbuf() hides. The
    // stream's str() still reads its built-in buffer, not this one.
    explicit Trace(TestContext& owner) : buffer(owner) { stream.std::ios::rdbuf(&buffer); }

    // Declared before the stream that points to it, so it is built first and destroyed last.
    LineBuffer buffer;
    std::ostringstream stream;
};

TestContext::TestContext() : trace_(std::make_unique<Trace>(*this)) {}

TestContext::TestContext(LineSink sink, LineSink traceSink)
    : sink_(std::move(sink)), traceSink_(std::move(traceSink)), trace_(std::make_unique<Trace>(*this))
{
}

// Defined here because the unique_ptr needs the complete Trace to delete it.
TestContext::~TestContext() = default;

std::ostringstream& TestContext::TraceOut() const { return trace_->stream; }

// "a\r\nb" gives the lines "a" and "b", and an empty line is passed on as one. Without a trace
// sink the lines join the log.
void TestContext::DeliverTrace(std::string text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (traceSink_)
            traceSink_(line);
        else
            Log(line);
        start = end + 1;
    }
}

// Records a failure without stopping the case; a later check that holds does not clear it.
bool TestContext::Check(bool condition, const std::string& message)
{
    if (condition)
        return true;
    caseFailed_ = true;
    Log("FAILED " + currentCase_ + ": " + message);
    return false;
}

void TestContext::Log(const std::string& line)
{
    lines_.push_back(line);
    if (sink_)
        sink_(line);
}

void TestContext::BeginCase(const std::string& name)
{
    path_.push_back(name);
    currentCase_ = JoinPath(path_);
    caseFailed_ = false;
}

// Counts the case once, however many checks failed, and takes off the name BeginCase added, so the
// two must be paired.
void TestContext::EndCase()
{
    if (caseFailed_)
        ++failed_;
    else
        ++passed_;
    path_.pop_back();
    currentCase_ = JoinPath(path_);
}

bool TestCaseBase::Run(TestContext& context)
{
    context.BeginCase(GetName());
    try {
        RunBody(context);
    } catch (const TestFailure& failure) {
        const LocationInfo& at = failure.location;
        context.Check(false, failure.text + " (" + at.function + ", " + at.file + ":" + std::to_string(at.line) + ")");
    } catch (const std::exception& e) {
        context.Check(false, std::string("exception: ") + e.what());
    } catch (...) {
        context.Check(false, "unknown exception");
    }
    // A line the case left unfinished still belongs to it.
    context.trace_->stream.flush();
    context.trace_->buffer.Deliver(true);
    const bool passed = !context.caseFailed_;
    context.EndCase();
    return passed;
}

// Takes ownership of the test; null is ignored.
void TestSuite::AddTest(Test* test)
{
    if (test)
        tests_.emplace_back(test);
}

Test* TestSuite::GetTest(size_t index) const
{
    return index < tests_.size() ? tests_[index].get() : nullptr;
}

Test* TestSuite::FindTest(const std::string& name) const
{
    for (const auto& test : tests_)
        if (test->GetName() == name)
            return test.get();
    return nullptr;
}

bool TestSuite::Accept(TestVisitor& visitor)
{
    if (!visitor.VisitSuite(*this))
        return false;
    for (const auto& test : tests_)
        if (!test->Accept(visitor))
            return false;
    return true;
}

bool TestSuite::Run(TestContext& context)
{
    context.path_.push_back(GetName());
    bool passed = true;
    // Run stands on the left of && so that the remaining tests still run after a failure. An empty
    // suite passes.
    for (const auto& test : tests_)
        passed = test->Run(context) && passed;
    context.path_.pop_back();
    return passed;
}

size_t TestSuite::CountTestCases() const
{
    size_t count = 0;
    for (const auto& test : tests_)
        count += test->CountTestCases();
    return count;
}

bool TestRegistry::RegisterTest(const std::string& name, TestCreator creator)
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    if (Find(r, name))
        return false;
    r.entries.push_back({name, std::move(creator)});
    return true;
}

bool TestRegistry::IsRegistered(const std::string& name)
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    return Find(r, name) != nullptr;
}

std::vector<std::string> TestRegistry::GetTestNames()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    std::vector<std::string> names;
    for (const Entry& e : r.entries)
        names.push_back(e.name);
    return names;
}

namespace {

// Makes the test registered under the path's first part; null when the registry is down or
// nothing is registered there.
std::unique_ptr<Test> CreateRoot(const std::vector<std::string>& parts)
{
    if (parts.empty())
        return nullptr;
    TestCreator creator;
    {
        Registry& r = Reg();
        std::lock_guard lock(r.mutex);
        const Entry* entry = Find(r, parts.front());
        if (!r.up || !entry)
            return nullptr;
        // Copied under the lock, as the entry pointer must not be used after it.
        creator = entry->creator;
    }
    // The creator runs without the lock: a test may well look at the registry.
    return creator ? std::unique_ptr<Test>(creator()) : nullptr;
}

} // namespace

bool TestRegistry::HasTest(const std::string& path)
{
    const std::vector<std::string> parts = SplitPath(path);
    std::unique_ptr<Test> root = CreateRoot(parts);
    return root && Descend(root.get(), parts);
}

namespace {

void ListUnder(Test& test, const std::string& path, std::vector<std::string>& paths)
{
    paths.push_back(path);
    if (auto* suite = dynamic_cast<TestSuite*>(&test))
        for (size_t i = 0; i < suite->GetTestCount(); ++i)
            if (Test* child = suite->GetTest(i))
                ListUnder(*child, path + "." + child->GetName(), paths);
}

} // namespace

std::vector<std::string> TestRegistry::ListTests(const std::string& path)
{
    const std::vector<std::string> parts = SplitPath(path);
    std::unique_ptr<Test> root = CreateRoot(parts);
    Test* test = root ? Descend(root.get(), parts) : nullptr;
    std::vector<std::string> paths;
    if (test)
        ListUnder(*test, path, paths);
    return paths;
}

// False means either that no such test was found or that it failed; the context's counts tell the
// two apart.
bool TestRegistry::RunTest(const std::string& path, TestContext& context)
{
    const std::vector<std::string> parts = SplitPath(path);
    std::unique_ptr<Test> root = CreateRoot(parts);
    Test* test = root ? Descend(root.get(), parts) : nullptr;
    if (!test)
        return false;
    // A test run from inside its suites reports under its whole path.
    const size_t depth = context.path_.size();
    // The last part is left out because the test adds its own name when it runs: "S.T.Case" puts
    // "S" and "T" here.
    context.path_.insert(context.path_.end(), parts.begin(), parts.end() - 1);
    const bool passed = test->Run(context);
    context.path_.resize(depth);
    return passed;
}

void Initialize()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    r.up = true;
}

// Keeps the registered creators, so a later Initialize makes them available again. Calls are not
// counted: one Terminate undoes several Initialize calls.
void Terminate()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    r.up = false;
}

bool IsInitialized()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    return r.up;
}

} // namespace zvunittesting
