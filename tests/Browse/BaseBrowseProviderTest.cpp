#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <boost/signals2/connection.hpp>
#include <gtest/gtest.h>

#include "Browse/BrowseProcessingStatusSignal.h"
#include "BrowseTestNode.h"
#include "hvcore/utility/Terminating.h"
#include "zvcore/threads/Threads.h"
#include "zvcore/utility/HighPrecisionTime.h"

namespace {

using app::BaseBrowseProvider;
using browsetest::PumpUntil;
using browsetest::Ptr;
using browsetest::TestNode;

// What the UI is told through the callbacks of one Process.
struct Calls {
    struct Completion {
        BaseBrowseProvider* node;
        unsigned int added;
    };
    struct Progress {
        unsigned int added;
        unsigned int total;
    };
    std::vector<Completion> completions;
    std::vector<Progress> progress;
    int restarts = 0;
    bool offMainThread = false;

    void CheckThread()
    {
        if (!zvcore::threads::CurrentThreadIsRegisteredMainThread())
            offMainThread = true;
    }
    boost::shared_ptr<BaseBrowseProvider::CompletionCallback> Completed()
    {
        return boost::make_shared<BaseBrowseProvider::CompletionCallback>([this](Ptr node, unsigned int added) {
            CheckThread();
            completions.push_back({node.get(), added});
        });
    }
    boost::shared_ptr<BaseBrowseProvider::ProgressCallback> Progressed()
    {
        return boost::make_shared<BaseBrowseProvider::ProgressCallback>(
            [this](Ptr, unsigned int added, unsigned int total) {
                CheckThread();
                progress.push_back({added, total});
            });
    }
    boost::shared_ptr<BaseBrowseProvider::RestartCallback> Restarted()
    {
        return boost::make_shared<BaseBrowseProvider::RestartCallback>([this](Ptr) {
            CheckThread();
            ++restarts;
        });
    }
    bool Start(BaseBrowseProvider& node) { return node.Process(Completed(), Progressed(), Restarted()); }
};

class BaseBrowseProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        busyConnection_ = BaseBrowseProvider::GetAggregateProcessingStatusChangedSignal().connect(
            [this](bool value) { busy.push_back(value); });
    }
    void TearDown() override
    {
        // Every run has ended: what they posted (the last false, nodes' ends) runs now.
        EXPECT_TRUE(PumpUntil([] { return zvcore::threads::MainThreadQueue::Get().PendingCount() == 0; }));
        busyConnection_.disconnect();
    }

    bool Idle() const { return !busy.empty() && !busy.back(); }

    std::vector<bool> busy;
    std::shared_ptr<std::atomic<int>> destroyed = std::make_shared<std::atomic<int>>(0);

private:
    boost::signals2::scoped_connection busyConnection_;
};

TEST_F(BaseBrowseProviderTest, ARunGathersChildrenAndCompletesOnTheMainThread)
{
    boost::intrusive_ptr<TestNode> node(new TestNode(u"/n"));
    Calls calls, refused;
    ASSERT_TRUE(calls.Start(*node));
    node->WaitForRun(1);
    EXPECT_TRUE(node->IsProcessing());
    // A second Process is refused; the run keeps its own callbacks.
    EXPECT_FALSE(refused.Start(*node));
    node->Step(2);
    node->ClearChildProviders(); // nothing while processing
    EXPECT_EQ(node->GetChildrenCount(), 2u);
    node->Finish();
    ASSERT_TRUE(PumpUntil([&] { return !calls.completions.empty(); }));

    ASSERT_EQ(calls.completions.size(), 1u);
    EXPECT_EQ(calls.completions[0].node, node.get());
    EXPECT_EQ(calls.completions[0].added, 2u);
    EXPECT_FALSE(calls.offMainThread);
    EXPECT_TRUE(refused.completions.empty());
    EXPECT_FALSE(node->IsProcessing());
    EXPECT_EQ(node->MonitoringStarts(), 1);
    ASSERT_EQ(node->GetChildrenCount(), 2u);
    EXPECT_EQ(node->GetChildAt(1)->GetSpecifier(), u"/n/1");
    EXPECT_FALSE(node->GetChildAt(2));
    // The false of the same run arrived before its completion.
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));

    node->ClearChildProviders();
    EXPECT_EQ(node->GetChildrenCount(), 0u);
}

TEST_F(BaseBrowseProviderTest, TwoNodesAreBusyOnceAndIdleAfterBoth)
{
    boost::intrusive_ptr<TestNode> a(new TestNode(u"/a")), b(new TestNode(u"/b"));
    Calls callsA, callsB;
    ASSERT_TRUE(callsA.Start(*a));
    ASSERT_TRUE(callsB.Start(*b));
    a->WaitForRun(1);
    b->WaitForRun(1);
    a->Finish();
    ASSERT_TRUE(PumpUntil([&] { return !callsA.completions.empty(); }));
    EXPECT_EQ(busy, std::vector<bool>{true});
    b->Finish();
    ASSERT_TRUE(PumpUntil([&] { return !callsB.completions.empty(); }));
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

// A node the UI lets go during its run ends at the next entry: no report reaches the UI, also not
// one posted while the UI still held it, and the busy count comes back down.
TEST_F(BaseBrowseProviderTest, ANodeReleasedMidRunReportsNothing)
{
    zvcore::utility::HighPrecisionTime::ScopedManualTickCount ticks;
    boost::intrusive_ptr<TestNode> node(new TestNode(u"/n", destroyed));
    TestNode* raw = node.get();
    Calls calls;
    ASSERT_TRUE(calls.Start(*node));
    node->WaitForRun(1);
    ticks.AdvanceSeconds(2.0);
    node->Step(); // a child and a progress report on its way
    node.reset();
    raw->Step(); // the run held by nobody else: aborted
    EXPECT_TRUE(raw->Aborted());
    ASSERT_TRUE(PumpUntil([&] { return destroyed->load() == 2 && Idle(); }));
    EXPECT_TRUE(calls.progress.empty());
    EXPECT_TRUE(calls.completions.empty());
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

TEST_F(BaseBrowseProviderTest, AbortProcessingEndsTheRunAndKeepsTheNodeProcessing)
{
    boost::intrusive_ptr<TestNode> node(new TestNode(u"/n"));
    Calls calls;
    ASSERT_TRUE(calls.Start(*node));
    node->WaitForRun(1);
    node->AbortProcessing();
    node->Step();
    EXPECT_TRUE(node->Aborted());
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_TRUE(calls.completions.empty());
    EXPECT_TRUE(node->IsProcessing());
    EXPECT_FALSE(Calls().Start(*node));
}

// A change during a run discards it: the restart callback, a new run, and the completion of the
// new run only.
TEST_F(BaseBrowseProviderTest, AChangeDuringARunRestartsIt)
{
    struct Case {
        const char* what;
        void (*change)(TestNode&);
        bool restrictInNewRun;
    } cases[] = {
        {"a change on disk", [](TestNode& n) { n.Change(); }, false},
        {"the restrict flag", [](TestNode& n) { n.SetRestrictChildProvidersToJustSupportedMedia(true); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boost::intrusive_ptr<TestNode> node(new TestNode(u"/n"));
        node->SetChildrenChangedCallback([](Ptr) {});
        Calls calls;
        ASSERT_TRUE(calls.Start(*node));
        node->WaitForRun(1);
        node->Step();
        c.change(*node);
        node->Finish();
        ASSERT_TRUE(PumpUntil([&] { return calls.restarts == 1; }));
        EXPECT_TRUE(calls.completions.empty());
        node->WaitForRun(2);
        EXPECT_EQ(node->LastRestrict(), c.restrictInNewRun);
        node->Step(3);
        node->Finish();
        ASSERT_TRUE(PumpUntil([&] { return !calls.completions.empty(); }));
        EXPECT_EQ(calls.completions[0].added, 3u);
        EXPECT_EQ(calls.restarts, 1);
        EXPECT_EQ(node->Runs(), 2);
        EXPECT_EQ(node->GetChildrenCount(), 3u);
        ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
        busy.clear();
    }
}

TEST_F(BaseBrowseProviderTest, ChildrenGetTheChangedCallbackOnlyAfterACompletionCallback)
{
    for (const bool withCompletion : {false, true}) {
        SCOPED_TRACE(withCompletion ? "with a completion callback" : "without one");
        std::vector<zvcore::UTF16String> changed;
        boost::intrusive_ptr<TestNode> node(new TestNode(u"/n"));
        node->SetChildrenChangedCallback([&](Ptr n) { changed.push_back(n->GetSpecifier()); });
        Calls calls;
        ASSERT_TRUE(node->Process(withCompletion ? calls.Completed() : nullptr, calls.Progressed(), nullptr));
        node->WaitForRun(1);
        node->Step();
        node->Finish();
        ASSERT_TRUE(PumpUntil([&] { return !node->IsProcessing(); }));
        EXPECT_EQ(node->MonitoringStarts(), withCompletion ? 1 : 0);
        static_cast<TestNode&>(*node->GetChildAt(0)).Change();
        node->Change(); // idle: the UI is told at once
        const std::vector<zvcore::UTF16String> expected =
            withCompletion ? std::vector<zvcore::UTF16String>{u"/n/0", u"/n"} : std::vector<zvcore::UTF16String>{u"/n"};
        EXPECT_EQ(changed, expected);
        ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    }
}

TEST_F(BaseBrowseProviderTest, ProgressIsReportedAfterOneAndAHalfSecondsOnTheTicks)
{
    namespace hpt = zvcore::utility::HighPrecisionTime;
    hpt::ScopedManualTickCount ticks(1000);
    boost::intrusive_ptr<TestNode> node(new TestNode(u"/n"));
    Calls calls;
    ASSERT_TRUE(calls.Start(*node));
    node->WaitForRun(1);
    node->Step();                  // at 0 s
    ticks.Advance(hpt::ConvertSecondsToTimeStamp(1.5) - 1);
    node->Step();                  // just short of 1.5 s
    ASSERT_TRUE(PumpUntil([] { return zvcore::threads::MainThreadQueue::Get().PendingCount() == 0; }));
    EXPECT_TRUE(calls.progress.empty());
    ticks.Advance(1);
    node->Step();                  // exactly 1.5 s
    ASSERT_TRUE(PumpUntil([&] { return !calls.progress.empty(); }));
    EXPECT_EQ(calls.progress[0].added, 3u);
    EXPECT_EQ(calls.progress[0].total, 3u);
    ticks.AdvanceSeconds(1.0);
    node->Step();                  // 1 s after the report
    node->Finish();
    ASSERT_TRUE(PumpUntil([&] { return !calls.completions.empty(); }));
    EXPECT_EQ(calls.progress.size(), 1u);
    EXPECT_EQ(calls.completions[0].added, 1u); // since the last report
    EXPECT_FALSE(calls.offMainThread);
}

// A slot that starts another node when browsing becomes busy: the signal is raised with no lock
// held, and the second start is no change.
TEST_F(BaseBrowseProviderTest, ABusySlotMayStartAnotherNode)
{
    boost::intrusive_ptr<TestNode> first(new TestNode(u"/a")), second(new TestNode(u"/b"));
    Calls callsA, callsB;
    bool started = false;
    boost::signals2::scoped_connection slot =
        BaseBrowseProvider::GetAggregateProcessingStatusChangedSignal().connect([&](bool value) {
            if (value && !started) {
                started = true;
                EXPECT_TRUE(callsB.Start(*second));
            }
        });
    ASSERT_TRUE(callsA.Start(*first));
    EXPECT_TRUE(started);
    first->WaitForRun(1);
    second->WaitForRun(1);
    first->Finish();
    second->Finish();
    ASSERT_TRUE(PumpUntil([&] { return !callsA.completions.empty() && !callsB.completions.empty(); }));
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

// The false posted when the count reached 0 arrives after a new run started: it is dropped.
TEST_F(BaseBrowseProviderTest, AStaleIdleIsDropped)
{
    TestNode::Increment();
    TestNode::Decrement(); // posts false
    TestNode::Increment(); // still busy as reported: no change
    ASSERT_TRUE(PumpUntil([] { return zvcore::threads::MainThreadQueue::Get().PendingCount() == 0; }));
    EXPECT_EQ(busy, std::vector<bool>{true});
    TestNode::Decrement();
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
    EXPECT_EQ(busy, (std::vector<bool>{true, false}));
}

// Icon notices: only on the main thread; the notice of a node's end comes with the node still
// whole; a node the UI keeps there gets no second one; the clone is announced, not its source.
TEST_F(BaseBrowseProviderTest, IconNoticesComeOnTheMainThreadWithTheWholeNode)
{
    struct Notice {
        zvcore::UTF16String specifier;
        bool destroyed;
        BaseBrowseProvider* node;
    };
    std::vector<Notice> notices;
    bool offMainThread = false;
    Ptr kept;
    auto callback = [&](Ptr node, bool destroyed) {
        if (!zvcore::threads::CurrentThreadIsRegisteredMainThread())
            offMainThread = true;
        notices.push_back({node->GetSpecifier(), destroyed, node.get()});
        if (destroyed && node->GetSpecifier() == u"/n/1")
            kept = node;
    };

    boost::intrusive_ptr<TestNode> node(new TestNode(u"/n", destroyed));
    node->SetIconCreationCallback(callback);
    ASSERT_EQ(notices.size(), 1u); // at once, on the main thread
    EXPECT_FALSE(notices[0].destroyed);

    Calls calls;
    ASSERT_TRUE(calls.Start(*node));
    node->WaitForRun(1);
    node->Step(2); // children made on the worker post their notices
    node->Finish();
    ASSERT_TRUE(PumpUntil([&] { return !calls.completions.empty(); }));
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[1].specifier, u"/n/0");
    EXPECT_EQ(notices[2].specifier, u"/n/1");

    Ptr clone = node->Clone();
    ASSERT_EQ(notices.size(), 4u);
    EXPECT_EQ(notices[3].node, clone.get());
    EXPECT_FALSE(notices[3].destroyed);

    notices.clear();
    node.reset();
    // The node, then both children as the node's end releases them.
    ASSERT_TRUE(PumpUntil([&] { return notices.size() == 3 && destroyed->load() == 2; }));
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].specifier, u"/n");
    EXPECT_TRUE(notices[0].destroyed);
    EXPECT_TRUE(notices[1].destroyed);
    EXPECT_TRUE(notices[2].destroyed);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->GetSpecifier(), u"/n/1");

    kept.reset(); // gone without a second notice
    ASSERT_TRUE(PumpUntil([&] { return destroyed->load() == 3; }));
    EXPECT_EQ(notices.size(), 3u);
    EXPECT_FALSE(offMainThread);

    // While the program terminates a node goes where it is released, without a notice.
    hvcore::utility::SetTerminating(true);
    const BaseBrowseProvider* cloneNode = clone.get();
    EXPECT_EQ(cloneNode->RefCount(), 1);
    clone.reset();
    hvcore::utility::SetTerminating(false);
    EXPECT_EQ(destroyed->load(), 4);
    EXPECT_EQ(notices.size(), 3u);
    ASSERT_TRUE(PumpUntil([&] { return Idle(); }));
}

TEST_F(BaseBrowseProviderTest, DefaultsOfTheBase)
{
    boost::intrusive_ptr<TestNode> node(new TestNode(u"/n"));
    EXPECT_EQ(node->GetDisplayName(true), u"/n");
    EXPECT_TRUE(node->GetResolvedDirAliasPath().empty());
    zvcore::UTF16String path = u"kept";
    BaseBrowseProvider::FilesystemItemType type = BaseBrowseProvider::kFilesystemItemType_Volume;
    std::string icon = "kept";
    EXPECT_FALSE(node->UseFilesystemForIcon(path, type, icon));
    EXPECT_EQ(path, u"kept");
    EXPECT_EQ(type, BaseBrowseProvider::kFilesystemItemType_Volume);
    EXPECT_FALSE(node->IsPlayable());
    EXPECT_FALSE(node->IsAllowableInMatchVolumePanel());
    EXPECT_EQ(node->GetSampleRate(), -1);
    EXPECT_FALSE(node->CreateAncestorProvider(1));
    EXPECT_FALSE(node->IsProcessing());
    EXPECT_FALSE(node->GetChildAt(0));
}

} // namespace
