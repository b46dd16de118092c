// The session host, undo and XML suites of the built-in self-tests, through the test registry.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Preferences/XMLLoader.h"
#include "SessionHost/SessionHost.h"
#include "TempFolders.h"
#include "Tests/ModuleTestSuite.h"
#include "Tests/XMLReaderWriterTests.h"
#include "zvcore/threads/Threads.h"
#include "zvunittesting/UnitTesting.h"

namespace fs = std::filesystem;

namespace {

// Failures and trace lines are kept apart, so a test can ask for exactly one failure and look for
// its cause in the trace.
struct Outcome {
    bool passed = false;
    std::vector<std::string> failures;
    std::vector<std::string> trace;
};

class MoreSelfTestSuites : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        hvtest::IsolatedFolders::SetUp();
        zvcore::threads::RegisterMainThread();
        app::RegisterModuleTestSuite();
        zvunittesting::Initialize();
    }
    // Also stops the session host when a failed assertion made a test return before its own call.
    // After a test that did stop it, this is a second Terminate, which the host has to accept.
    void TearDown() override
    {
        zvunittesting::Terminate();
        app::SessionHost::Instance().Terminate();
        hvtest::IsolatedFolders::TearDown();
    }

    // Runs the suite or test registered under a dotted path such as HvApplication.UndoTests. The
    // callbacks write into run by reference, so the context must not be used once this has
    // returned.
    static Outcome RunTest(const std::string& path)
    {
        Outcome run;
        zvunittesting::TestContext context([&](const std::string& line) { run.failures.push_back(line); },
                                           [&](const std::string& line) { run.trace.push_back(line); });
        run.passed = zvunittesting::TestRegistry::RunTest(path, context);
        return run;
    }

    // Installs the modules of the given numbers (0-4 the native plug-ins of those indices, 5 another
    // one) and starts the host over them.
    void StartHostWith(const std::vector<int>& modules)
    {
        const fs::path folder = AppDir() / "Plug-Ins" / "Session";
        fs::create_directories(folder);
        // Number 3, for example, copies SelfTestNative3.hses. With an empty list the folder still
        // exists and the host starts over nothing.
        for (int m : modules) {
            const std::string name = "SelfTestNative" + std::to_string(m) + ".hses";
            fs::copy_file(fs::path(HV_SELF_TEST_MODULE_DIR) / name, folder / name);
        }
        ASSERT_TRUE(app::SessionHost::Instance().Initialize(nullptr, {}));
    }

    static std::string Id(app::SessionHost::NativePluginIndex index)
    {
        return zvcore::UTF16to8(app::SessionHost::GetNativeHandlerID(index).AsString());
    }
};

TEST_F(MoreSelfTestSuites, SessionHostSuiteExpectsThePlugInsThisBuildInstalls)
{
    using H = app::SessionHost;
    const std::string missing = "FAILED HvApplication.SessionHostTests.SessionHostPlugInTests: false : Missing Plug-Ins: { " +
                                Id(H::kNativePluginIndex_Native) + " } (app::SessionHostTests::SessionHostPlugInTests, ";
    // The native session plug-in is what this build installs: with it the suite passes, whatever
    // else is there or not (the four other native identifiers name plug-ins not shipped).
    for (const std::vector<int>& modules : {std::vector<int>{0}, std::vector<int>{0, 5}, std::vector<int>{0, 1, 2, 3, 4}}) {
        StartHostWith(modules);
        const Outcome run = RunTest("HvApplication.SessionHostTests");
        EXPECT_TRUE(run.passed) << modules.size() << ": " << (run.failures.empty() ? "" : run.failures.front());
        // The host is stopped before its modules are deleted, and both happen each round so that
        // the next one sees only its own plug-ins.
        app::SessionHost::Instance().Terminate();
        fs::remove_all(AppDir() / "Plug-Ins");
    }
    // Without it the suite fails naming it alone, however many others loaded.
    for (const std::vector<int>& modules : {std::vector<int>{}, std::vector<int>{1, 2, 3, 4, 5}}) {
        StartHostWith(modules);
        const Outcome run = RunTest("HvApplication.SessionHostTests");
        // Ends the test if there is no failure, because the next line reads the first one.
        ASSERT_EQ(run.failures.size(), 1u) << modules.size();
        // Searching backwards from position 0 matches only at the very start of the line. The
        // expected text stops after the function's name, so the rest of the line may vary.
        EXPECT_EQ(run.failures[0].rfind(missing, 0), 0u) << run.failures[0];
        app::SessionHost::Instance().Terminate();
        fs::remove_all(AppDir() / "Plug-Ins");
    }
}

TEST_F(MoreSelfTestSuites, UndoSuitePasses)
{
    const Outcome run = RunTest("HvApplication.UndoTests");
    // A run can fail without having recorded a line, so the message looks before it takes the
    // first one.
    EXPECT_TRUE(run.passed) << (run.failures.empty() ? "" : run.failures.front());
    EXPECT_TRUE(run.failures.empty());
}

TEST_F(MoreSelfTestSuites, XMLSuiteLeavesTheLoaderAsItFoundIt)
{
    // The first half needs an unloaded loader: it shows that the suite manages without one loaded
    // beforehand and leaves it unloaded.
    ASSERT_FALSE(app::XMLLoader::IsLoaded());
    EXPECT_TRUE(RunTest("HvApplication.XMLReaderWriterTests").passed);
    EXPECT_FALSE(app::XMLLoader::IsLoaded());
    // The suite leaves its file behind, and XMLReadBackRefusesWhatTheWriterWouldNotWrite builds
    // its cases from it.
    EXPECT_TRUE(fs::exists(TempFolder() / "SimpleXMLReadWriteTest.xml"));

    // Loaded before, as after start-up: it stays loaded, and the settings can still be written.
    ASSERT_TRUE(app::XMLLoader::Load());
    const Outcome loaded = RunTest("HvApplication.XMLReaderWriterTests");
    EXPECT_TRUE(loaded.passed) << (loaded.failures.empty() ? "" : loaded.failures.front());
    EXPECT_TRUE(app::XMLLoader::IsLoaded());
    app::XMLLoader::Unload();
}

// The read-back half over files the test writes from the case's own file.
TEST_F(MoreSelfTestSuites, XMLReadBackRefusesWhatTheWriterWouldNotWrite)
{
    // Run for the file it writes, which is the starting point for the cases below.
    ASSERT_TRUE(RunTest("HvApplication.XMLReaderWriterTests").passed);
    std::ifstream in(TempFolder() / "SimpleXMLReadWriteTest.xml");
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The position found here is used for insert and substr; if the element were missing, insert
    // would throw out_of_range.
    ASSERT_NE(good.find("<Element1"), std::string::npos) << good;

    // Must equal the text the suite writes, or find gives npos and the replace below throws.
    const std::string nestedText = "This is a test of the emergency broadcast system.";
    // Each case but the first changes the good file in one place. The truncated one keeps nine
    // characters from the position of <Element1, so it ends right after the name without a closing
    // bracket; it is caught by the check of the reader's final state and not by the one on Parse.
    const struct {
        const char* what;
        std::string content;
        const char* failure; // empty: passes
        const char* cause;   // a trace line that names the handler's reason
    } cases[] = {
        {"the case's own file", good, "", ""},
        {"a tab between elements", std::string(good).insert(good.find("<Element1"), "\t"),
         "reader.Parse(file.FullPath())", "inSignificantChars.size() == 0"},
        {"an element ended before its text",
         std::string(good).replace(good.find(nestedText), nestedText.size(), ""), "reader.Parse(file.FullPath())",
         "0 (app::XMLReaderWriterTests::EndElement"},
        {"a file cut off after Element1", good.substr(0, good.find("<Element1") + 9),
         "mReaderState == kReaderState_EndedDocument", ""},
    };
    // ReadBack is called directly here, outside the registered suite, so the test loads the
    // library itself.
    ASSERT_TRUE(app::XMLLoader::Load());
    for (const auto& c : cases) {
        const fs::path file = TempFolder() / "readback.xml";
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before the reader opens it.
        std::ofstream(file) << c.content;
        Outcome run;
        zvunittesting::TestContext context([&](const std::string& line) { run.failures.push_back(line); },
                                           [&](const std::string& line) { run.trace.push_back(line); });
        // Wraps the single step as a test case, so that it reports through a context like a
        // registered test; ReadBack itself runs when Run is called.
        zvunittesting::FunctionTestCase readBack("ReadBack", [&](zvunittesting::TestContext& ctx) {
            app::XMLReaderWriterTests().ReadBack(ctx, zvcore::UTF8to16(file.string()));
        });
        run.passed = readBack.Run(context);
        if (std::string(c.failure).empty()) {
            EXPECT_TRUE(run.passed) << c.what << ": " << (run.failures.empty() ? "" : run.failures.front());
            continue;
        }
        ASSERT_EQ(run.failures.size(), 1u) << c.what;
        // The colon before and the bracket after make the whole checked expression match, not just
        // a part of a longer one.
        EXPECT_NE(run.failures[0].find(std::string(": ") + c.failure + " ("), std::string::npos)
            << c.what << ": " << run.failures[0];
        if (std::string(c.cause).empty())
            continue;
        // One matching line anywhere in the trace is enough, since the parse may trace other
        // things around it.
        bool traced = false;
        for (const std::string& line : run.trace)
            traced = traced || line.find(c.cause) != std::string::npos;
        EXPECT_TRUE(traced) << c.what;
    }
    app::XMLLoader::Unload();
}

} // namespace
