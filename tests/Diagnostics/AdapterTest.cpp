/*
 * Exercises the adapters that carry foundation trace lines and log records to a host callback. A
 * line or record enters through the foundation, reaches the installed adapter, and goes to the
 * registered callback or, when there is none, into a bounded backlog that the next registration
 * receives. Most tests use the process-wide adapters and so need the fixture to clear them; the
 * capacity test builds its own adapter, and the format test needs none.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "Diagnostics/LogAdapter.h"
#include "Diagnostics/TraceAdapter.h"
#include "zvcore/debug/Trace.h"
#include "zvcore/logging/StructuredLogger.h"

using namespace app::logging;
using zvcore::logging::LogLevel;
using zvcore::logging::LogMessage;

namespace {

// Each test starts with the process-wide adapters installed, without callbacks and with empty
// backlogs, and leaves the foundation as it found it.
class ProcessAdapters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Detaching both handlers first keeps new lines and records out while the backlogs are
        // emptied. The old handlers are kept for TearDown to put back.
        previousTrace_ = zvcore::debug::InstallMasterTraceHandler(nullptr);
        previousLogger_ = zvcore::logging::SetStructuredLogger(nullptr);
        Empty();
        InstallTraceAdapter();
        InstallLogAdapter();
    }
    void TearDown() override
    {
        // Callbacks left by a test capture its locals by reference, and those no longer exist
        // here, so the callbacks are dropped before the old handlers return.
        Empty();
        zvcore::debug::InstallMasterTraceHandler(previousTrace_);
        zvcore::logging::SetStructuredLogger(previousLogger_);
    }
    // Registering a callback delivers the whole backlog to it, so one that ignores its argument
    // discards everything. Unregistering then leaves no callback behind.
    static void Empty()
    {
        RegisterTraceCallback([](std::string) {});
        UnregisterTraceCallback();
        RegisterLogCallback([](boost::shared_ptr<LogMessage>) {});
        UnregisterLogCallback();
    }
    static std::string Line(int i) { return zvcore::debug::ComposeTraceLine("HvLog.Test", 5, std::to_string(i)); }

private:
    zvcore::debug::TraceHandler* previousTrace_ = nullptr;
    boost::shared_ptr<zvcore::logging::IStructuredLogger> previousLogger_;
};

} // namespace

TEST_F(ProcessAdapters, BacklogOfSixHundredDeliversTheLastFiveHundredOldestFirst)
{
    for (int i = 0; i < 600; ++i)
        zvcore::debug::Trace(Line(i));

    std::vector<std::string> got;
    // The backlog is delivered before the registration returns, so the size can be checked at
    // once.
    RegisterTraceCallback([&](std::string line) { got.push_back(std::move(line)); });
    ASSERT_EQ(got.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(got[i], Line(100 + i));
}

TEST_F(ProcessAdapters, TraceLinesPassUnchanged)
{
    std::vector<std::string> got;
    RegisterTraceCallback([&](std::string line) { got.push_back(std::move(line)); });
    // Length 15 takes in 12 plain characters, the bytes 01 and FF, and the literal's closing NUL.
    // Passing the line on as a C string would lose that last byte.
    const std::string odd = std::string("no line end \x01\xff", 15);
    zvcore::debug::Trace(odd);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], odd);
}

TEST_F(ProcessAdapters, CallbackRegisteredBeforeInstallReceivesOnceInstalled)
{
    // Removes the handler that SetUp installed. The callback registered next stays with the
    // adapter and works once the adapter is installed again.
    zvcore::debug::InstallMasterTraceHandler(nullptr);
    std::vector<std::string> got;
    RegisterTraceCallback([&](std::string line) { got.push_back(std::move(line)); });
    zvcore::debug::Trace(Line(1)); // nobody installed: the foundation drops it
    EXPECT_TRUE(got.empty());
    InstallTraceAdapter();
    zvcore::debug::Trace(Line(2));
    EXPECT_EQ(got, (std::vector<std::string>{Line(2)}));
}

TEST_F(ProcessAdapters, SecondRegistrationReplacesTheFirst)
{
    std::vector<std::string> first, second;
    RegisterTraceCallback([&](std::string line) { first.push_back(line); });
    zvcore::debug::Trace(Line(1));
    RegisterTraceCallback([&](std::string line) { second.push_back(line); });
    zvcore::debug::Trace(Line(2));
    EXPECT_EQ(first, (std::vector<std::string>{Line(1)}));
    EXPECT_EQ(second, (std::vector<std::string>{Line(2)}));
}

TEST_F(ProcessAdapters, RecordsQueueAgainAfterUnregisterAndGoToTheNextCallback)
{
    std::vector<boost::shared_ptr<LogMessage>> first, second;
    RegisterLogCallback([&](boost::shared_ptr<LogMessage> m) { first.push_back(m); });
    zvcore::logging::Log(LogLevel::Info, "zvcore.test", "one");
    UnregisterLogCallback();
    zvcore::logging::Log(LogLevel::Warning, "zvcore.test", "two");
    zvcore::logging::Log(LogLevel::Error, "zvcore.test", "three");
    EXPECT_EQ(first.size(), 1u);
    // Only "two" and "three" wait; "one" was delivered directly and is not kept for the next
    // callback.
    EXPECT_EQ(GetLogAdapter()->Queue().QueuedCount(), 2);

    RegisterLogCallback([&](boost::shared_ptr<LogMessage> m) { second.push_back(m); });
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]->GetText(), "two");
    EXPECT_EQ(second[1]->GetText(), "three");
    EXPECT_EQ(first.size(), 1u);
}

TEST_F(ProcessAdapters, CallbackGetsTheSameSharedRecord)
{
    auto record = boost::make_shared<LogMessage>(LogLevel::Info, "zvcore.files", "opened");
    record->AddField("path", "/tmp/a b");
    // A raw pointer is kept on purpose, since holding the shared pointer would raise the final
    // count of 1.
    LogMessage* seen = nullptr;
    long countInside = 0;
    RegisterLogCallback([&](boost::shared_ptr<LogMessage> m) {
        seen = m.get();
        countInside = m.use_count();
    });
    zvcore::logging::Log(record);
    EXPECT_EQ(seen, record.get());
    EXPECT_GE(countInside, 2); // ours and the callback's: one shared object, not a copy
    EXPECT_EQ(record.use_count(), 1); // the adapter keeps nothing once delivered
}

TEST_F(ProcessAdapters, ThrowingHostCallbackDoesNotReachTheTracingThread)
{
    RegisterTraceCallback([](std::string) { throw std::runtime_error("host broke"); });
    // The exception is swallowed but its text is reported on standard error, so that stream is
    // captured around the call.
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(zvcore::debug::Trace(Line(1)));
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("host broke"), std::string::npos);
}

TEST(LogAdapter, CapacityZeroHoldsOneRecord)
{
    // A capacity of 0 is treated as 1: "b" pushes out "a" and is the only record delivered.
    LogAdapter adapter(0);
    adapter.Log(boost::make_shared<LogMessage>(LogLevel::Info, "c", "a"));
    adapter.Log(boost::make_shared<LogMessage>(LogLevel::Info, "c", "b"));
    std::vector<std::string> got;
    adapter.Queue().SetCallback([&](boost::shared_ptr<LogMessage> m) { got.push_back(m->GetText()); });
    EXPECT_EQ(got, (std::vector<std::string>{"b"}));
}

TEST(LogMessage, FormatQuotesFieldsThatNeedIt)
{
    // A value with a blank, a quote or a line end is put in quotes and escaped, while 13 stays
    // bare. The line end comes out as a backslash and n, so a record always fills a single line.
    LogMessage m(LogLevel::Warning, "zvcore.files", "save failed");
    m.AddField("path", "/tmp/a b").AddField("code", "13").AddField("note", "say \"hi\"\n");
    const std::string line = m.Format();
    EXPECT_NE(line.find(" warning zvcore.files save failed path=\"/tmp/a b\" code=13 note=\"say \\\"hi\\\"\\n\""),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
}
