/*
 * Checks the usage logger that is backed by the service, first by itself and then as
 * UsageLoggerInitializer installs it behind a masking decorator. Building the logger starts the
 * service, events go to chronlog under the service's handle, and destroying the logger stops the
 * service. The recorder shows the service's side of this and chronlog::RecordedEvents the events
 * that got through. Service and installed logger are shared by the whole process, so whoever still
 * holds a reference to the logger decides when the service stops and when another can start.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ServiceFolders.h"
#include "Telvo/UsageLoggerInitializer.h"
#include "Telvo/UsageLoggerObfuscationDecorator.h"
#include "Telvo/private/OrvaneVexliUsageLogger.h"
#include "chronlog/Record.h"
#include "zvcore/Locale.h"
#include "zvcore/config/ClientInfo.h"
#include "zvcore/debug/Trace.h"

namespace {

using zvcore::config::OrvaneVexliUsageLogger;
using zvcore::config::UsageLogger;

// Collects trace lines for as long as it lives. It takes the place of the master trace handler and
// puts the earlier one back at the end, so nested instances have to be destroyed in reverse order
// of creation.
class TraceLines : public zvcore::debug::TraceHandler {
public:
    TraceLines() : previous_(zvcore::debug::InstallMasterTraceHandler(this))
    {
        zvcore::debug::EnableTraceChannel("zvcore::UsageLogger");
    }
    ~TraceLines() override
    {
        zvcore::debug::DisableTraceChannel("zvcore::UsageLogger");
        zvcore::debug::InstallMasterTraceHandler(previous_);
    }
    void HandleTrace(const std::string& line) override { lines.push_back(line); }
    // Matches any part of a line, so a caller need not know what the trace puts around the text.
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Has to stay declared before previous_: members are initialized in that order, and
    // initializing previous_ installs this object as the handler, after which a line may arrive.
    std::vector<std::string> lines;

private:
    zvcore::debug::TraceHandler* previous_;
};

class ServiceLogger : public hvtest::ServiceFolders {
protected:
    // The service is started during construction, so a test that wants one has to call
    // InstallService first, and any special chronlog setting has to be made before this too.
    std::unique_ptr<OrvaneVexliUsageLogger> MakeLogger()
    {
        const std::string app = AppDir().string();
        return std::make_unique<OrvaneVexliUsageLogger>("HALVERN", false, &recorder, app.c_str(), nullptr, 2,
                                                        "p", "p", nullptr, 4, true);
    }
};

TEST_F(ServiceLogger, EventsAndGroupsReachChronlogUnderTheServicesHandle)
{
    InstallService();
    auto logger = MakeLogger();
    void* handle = logger->GetLogHandle();
    ASSERT_NE(handle, nullptr);

    logger->LogEvent("Cat", nullptr, "value \"kept\"");
    logger->LogEvent("Cat", "Sub", std::string("v"), "data");
    auto group = logger->NewDataGroup("Action", "Match Loudness", "Match Clip Loudness", "");
    group->AddToGroup("Count", "3");

    const auto events = chronlog::RecordedEvents();
    // Two events and one group give three records; the pair added afterwards joins the group's
    // record and does not make a fourth.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].handle, handle);
    EXPECT_EQ(events[0].value, "value \"kept\"") << "the service-backed logger masks nothing";
    EXPECT_EQ(events[1].data, "data");
    EXPECT_NE(events[2].groupId, 0u);
    EXPECT_EQ(events[2].value, "Match Clip Loudness");
    EXPECT_EQ(events[2].pairs, (std::vector<std::pair<std::string, std::string>>{{"Count", "3"}}));
    EXPECT_FALSE(logger->GetSessionInfo().empty());
}

TEST_F(ServiceLogger, WithoutAHandleEverythingIsDroppedButAnonymizeWorks)
{
    // Must exist before the logger is built, because the failed start is traced during
    // construction.
    TraceLines trace;
    auto logger = MakeLogger(); // no service library installed
    EXPECT_EQ(logger->GetLogHandle(), nullptr);
    EXPECT_TRUE(trace.Contains("WrapperOrvaneVexliInitialize returned -1"));

    logger->LogEvent("Cat", "Sub", "v");
    auto group = logger->NewDataGroup("Cat", "v");
    // Callers chain AddToGroup straight onto NewDataGroup, as the masking test below does, so a
    // null group would crash them.
    ASSERT_NE(group, nullptr) << "a group comes back even without a handle";
    group->AddToGroup("k", "v");
    EXPECT_TRUE(chronlog::RecordedEvents().empty());
    EXPECT_EQ(logger->GetSessionInfo(), "");

    std::string result = "untouched";
    // Empty input leaves the result as it was instead of clearing it.
    logger->Anonymize("", result);
    EXPECT_EQ(result, "untouched");
    logger->Anonymize("/home/someone/take.wav", result);
    // The path becomes 64 characters in which the folder name no longer appears, and this needs no
    // service.
    EXPECT_EQ(result.size(), 64u);
    EXPECT_EQ(result.find("someone"), std::string::npos);
}

TEST_F(ServiceLogger, NoHandleWhenChronlogGeneratesNoLogs)
{
    InstallService();
    // With this off the service runs but the logger reports no handle, so a null handle does not
    // prove that no service was started.
    chronlog::SetLogGeneratingRequired(false);
    auto logger = MakeLogger();
    EXPECT_EQ(recorder.starts.size(), 1u) << "the service is started all the same";
    EXPECT_EQ(logger->GetLogHandle(), nullptr);
}

TEST_F(ServiceLogger, GroupsDropPairsOnceTheServiceStopped)
{
    InstallService();
    auto logger = MakeLogger();
    auto group = logger->NewDataGroup("Cat", "v");
    group->AddToGroup("before", "1");
    // The group outlives the logger here. The test service deletes its handle when it stops, so
    // the group has to notice the stop and drop the pair instead of using the old handle.
    logger.reset(); // stops the service
    EXPECT_EQ(recorder.terminations, 1);
    group->AddToGroup("after", "2");

    const auto events = chronlog::RecordedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].pairs, (std::vector<std::pair<std::string, std::string>>{{"before", "1"}}));
}

TEST_F(ServiceLogger, AGroupUsedOnAnotherThreadStopsAtTheServicesStop)
{
    InstallService();
    auto logger = MakeLogger();
    std::shared_ptr<zvcore::config::UsageLoggerGroup> group = logger->NewDataGroup("Cat", "v");
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    // The thread uses group, done and calls by reference, so it has to be joined before any of
    // them goes out of scope.
    std::thread adder([&] {
        while (!done) {
            group->AddToGroup("k", "v");
            ++calls;
        }
    });
    // Counts calls from the beginning of the test, not from the moment of waiting, and gives up
    // after ten seconds so that a starved thread cannot keep it spinning for ever.
    const auto waitForCalls = [&](int count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (calls < count && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };
    // Lets pairs arrive while the service runs, so that the stop falls into the middle of the
    // thread's work.
    waitForCalls(20);
    logger.reset();
    // Read after the stop has returned; from here on the number of pairs must not grow.
    const size_t pairsAtStop = chronlog::RecordedEvents().at(0).pairs.size();
    const int callsAtStop = calls;
    // The comparison at the end means something only if the thread kept adding after the stop.
    // With 57 calls at the stop this waits for the 77th.
    waitForCalls(callsAtStop + 20);
    done = true;
    adder.join();
    EXPECT_GT(pairsAtStop, 0u);
    EXPECT_EQ(chronlog::RecordedEvents().at(0).pairs.size(), pairsAtStop);
}

TEST_F(ServiceLogger, DestructionStopsTheLoaderEvenWithoutAHandle)
{
    InstallService("null_handle");
    auto logger = MakeLogger();
    EXPECT_EQ(logger->GetLogHandle(), nullptr);
    logger.reset();
    // The stop is owed because the service was started, whether or not it gave a handle.
    EXPECT_EQ(recorder.terminations, 1);
}

// Has the same name as the class under test, so the tests need the app:: prefix to reach that
// class.
class UsageLoggerInitializer : public hvtest::ServiceFolders {};

TEST_F(UsageLoggerInitializer, StartsTheServiceWithTheProductsArguments)
{
    InstallService();
    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    ASSERT_EQ(recorder.starts.size(), 1u);
    const hvtest::ServiceStart& s = recorder.starts[0];
    EXPECT_EQ(s.family, zvcore::UTF16to8(zvcore::config::GetSuiteClientFamily()));
    EXPECT_EQ(s.product, "HALVERN");
    EXPECT_EQ(s.version, zvcore::UTF16to8(zvcore::config::GetClientVersion()));
    EXPECT_EQ(s.build, zvcore::UTF16to8(zvcore::config::GetClientBuildNumber()));
    EXPECT_EQ(s.language, zvcore::UTF16to8(zvcore::Locale::ApplicationLangauge()));
    EXPECT_EQ(s.mode, 0u);
    EXPECT_EQ(s.host, &recorder);
    // No override is passed, so the text is the family itself. This holds as long as the suite's
    // family is not HalvernSuite25, which the loader replaces.
    EXPECT_EQ(s.familyText, s.family);
    EXPECT_EQ(s.a, 2);
    EXPECT_EQ(s.person, "NOPERSONGUID@OrvaneID");
    EXPECT_EQ(s.secondPerson, "NOPERSONGUID@OrvaneID");
    EXPECT_EQ(s.p, nullptr);
    EXPECT_EQ(s.b, 4);
    EXPECT_EQ(s.c, 1);
    EXPECT_EQ(s.crashDetection, 1);
}

// The state acts as a switch: 0 gives mode 0, while 1, -1 and 7 all give 0xFFFFFFFF, which is -1
// as an unsigned number. The state's own value never reaches the service.
TEST_F(UsageLoggerInitializer, AnyStateButZeroGivesModeMinusOne)
{
    InstallService();
    for (int state : {1, -1, 7}) {
        SCOPED_TRACE(state);
        recorder.starts.clear();
        app::UsageLoggerInitializer::Initialize(&recorder, state);
        ASSERT_EQ(recorder.starts.size(), 1u);
        EXPECT_EQ(recorder.starts[0].mode, 0xFFFFFFFFu);
        // Without this stop the next Initialize would leave the running service alone and no start
        // would be recorded.
        app::UsageLoggerInitializer::Terminate();
    }
}

TEST_F(UsageLoggerInitializer, InstallsTheMaskingLoggerOverTheService)
{
    InstallService();
    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    std::shared_ptr<UsageLogger> installed = UsageLogger::Get();
    ASSERT_NE(dynamic_cast<app::UsageLoggerObfuscationDecorator*>(installed.get()), nullptr);

    installed->LogEvent("Action", "Open", "Opened \"take 3.wav\" from disk");
    installed->NewDataGroup("Action", "\"Group\"")->AddToGroup("Name", "\"x\"");
    std::string result = "untouched";
    installed->Anonymize("text", result);
    EXPECT_EQ(result, "untouched");

    const auto events = chronlog::RecordedEvents();
    ASSERT_EQ(events.size(), 2u);
    // The masking replaces the text from the opening quote up to the closing one, which stays:
    // "take 3.wav" turns into Bacon followed by a quote. Group values and pairs pass through with
    // their quotes, and the installed logger's Anonymize leaves its result untouched.
    EXPECT_EQ(events[0].value, "Opened Bacon\" from disk");
    EXPECT_EQ(events[1].value, "\"Group\"");
    EXPECT_EQ(events[1].pairs[0].second, "\"x\"");
}

TEST_F(UsageLoggerInitializer, PolicyOffInstallsNothingAndKeepsTheLoggerBefore)
{
    InstallService();
    SetPolicy("0");
    // Wraps no logger at all; it serves as an object whose pointer can be recognized after
    // Initialize.
    auto before = std::make_shared<app::UsageLoggerObfuscationDecorator>(nullptr);
    UsageLogger::Set(before);
    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    EXPECT_TRUE(recorder.starts.empty());
    EXPECT_EQ(UsageLogger::Get(), before);
    EXPECT_EQ(WrapperOrvaneVexliGetLogHandle(), nullptr);
}

TEST_F(UsageLoggerInitializer, NoServiceInstallsNothing)
{
    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    // A failed start leaves the holder empty instead of installing a logger that would drop every
    // event.
    EXPECT_EQ(UsageLogger::Get(), nullptr);
}

TEST_F(UsageLoggerInitializer, TerminateStopsTheServiceWhenTheLastHolderLetsGo)
{
    InstallService();
    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    std::shared_ptr<UsageLogger> held = UsageLogger::Get();
    // Takes the logger out of the holder, but the service stops only when the last shared_ptr is
    // released, and held is still one.
    app::UsageLoggerInitializer::Terminate();
    EXPECT_EQ(UsageLogger::Get(), nullptr);
    EXPECT_EQ(recorder.terminations, 0) << "a caller still uses the logger";
    held->LogEvent("Cat", "Sub", "late");
    EXPECT_EQ(chronlog::RecordedEvents().size(), 1u);

    // While held keeps the old logger alive, this neither starts a second service nor installs a
    // logger, so the holder stays empty.
    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    EXPECT_EQ(recorder.starts.size(), 1u) << "one service per process: the running one stays";
    EXPECT_EQ(UsageLogger::Get(), nullptr);

    held.reset();
    EXPECT_EQ(recorder.terminations, 1);
}

TEST_F(UsageLoggerInitializer, SecondInitializeLeavesTheRunningLoggerAlone)
{
    InstallService();
    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    const std::shared_ptr<UsageLogger> first = UsageLogger::Get();
    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    EXPECT_EQ(UsageLogger::Get(), first);
    EXPECT_EQ(recorder.starts.size(), 1u);
    EXPECT_EQ(recorder.terminations, 0);
}

TEST_F(UsageLoggerInitializer, StopAndRestart)
{
    InstallService();
    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    void* firstHandle = WrapperOrvaneVexliGetLogHandle();
    ASSERT_NE(firstHandle, nullptr);
    app::UsageLoggerInitializer::Terminate();
    EXPECT_EQ(recorder.terminations, 1);
    EXPECT_EQ(WrapperOrvaneVexliGetLogHandle(), nullptr);

    app::UsageLoggerInitializer::Initialize(&recorder, 0);
    EXPECT_EQ(recorder.starts.size(), 2u);
    ASSERT_NE(UsageLogger::Get(), nullptr);
    UsageLogger::Get()->LogEvent("Cat", "Sub", "again");
    const auto events = chronlog::RecordedEvents();
    ASSERT_EQ(events.size(), 1u);
    // firstHandle was freed when the first service stopped and its address may be used again, so
    // the event is compared with the handle of the service now running.
    EXPECT_EQ(events[0].handle, WrapperOrvaneVexliGetLogHandle());
    app::UsageLoggerInitializer::Terminate();
    EXPECT_EQ(recorder.terminations, 2);
}

TEST_F(UsageLoggerInitializer, TerminateWithoutInitializeDoesNothing)
{
    app::UsageLoggerInitializer::Terminate();
    EXPECT_EQ(UsageLogger::Get(), nullptr);
    EXPECT_EQ(recorder.terminations, 0);
}

} // namespace
