#include "zvunittesting/UnitTesting.h"

#include <exception>
#include <mutex>

namespace zvunittesting {

namespace {

struct Entry {
    std::string name;
    TestCreator creator;
};

struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
    bool up = false;
};

Registry& Reg()
{
    static Registry registry;
    return registry;
}

// The caller holds the registry's lock.
const Entry* Find(const Registry& registry, const std::string& name)
{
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

} // namespace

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

void TestContext::EndCase()
{
    if (caseFailed_)
        ++failed_;
    else
        ++passed_;
    path_.pop_back();
    currentCase_ = JoinPath(path_);
}

bool TestCase::Run(TestContext& context)
{
    context.BeginCase(GetName());
    try {
        if (body_)
            body_(context);
    } catch (const std::exception& e) {
        context.Check(false, std::string("exception: ") + e.what());
    } catch (...) {
        context.Check(false, "unknown exception");
    }
    const bool passed = !context.caseFailed_;
    context.EndCase();
    return passed;
}

void TestSuite::AddTest(Test* test)
{
    if (test)
        tests_.emplace_back(test);
}

Test* TestSuite::GetTest(size_t index) const
{
    return index < tests_.size() ? tests_[index].get() : nullptr;
}

bool TestSuite::Run(TestContext& context)
{
    context.path_.push_back(GetName());
    bool passed = true;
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

bool TestRegistry::RunTest(const std::string& name, TestContext& context)
{
    TestCreator creator;
    {
        Registry& r = Reg();
        std::lock_guard lock(r.mutex);
        const Entry* entry = Find(r, name);
        if (!r.up || !entry)
            return false;
        creator = entry->creator;
    }
    if (!creator)
        return false;
    // The creator and the test run without the lock: a test may well look at the registry.
    std::unique_ptr<Test> test(creator());
    if (!test)
        return false;
    return test->Run(context);
}

void Initialize()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    r.up = true;
}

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
