// Several threads tracing at once while another registers and unregisters callbacks. Run under
// ThreadSanitizer too: the callbacks below keep their results without locks of their own, so any
// overlap of deliveries shows up as a race.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Diagnostics/TraceAdapter.h"
#include "zvcore/debug/Trace.h"

using app::logging::TraceAdapter;

namespace {

constexpr int kProducers = 4;
constexpr int kLinesEach = 5000;

std::string Line(int producer, int seq) { return "p" + std::to_string(producer) + " " + std::to_string(seq) + "\r\n"; }

// Checks each producer's lines arrive at most once and in the order they were traced.
struct Receiver {
    std::vector<int> last = std::vector<int>(kProducers, -1);
    int received = 0;
    int malformed = 0;
    int outOfOrder = 0;

    void operator()(const std::string& line)
    {
        int producer = -1, seq = -1;
        if (std::sscanf(line.c_str(), "p%d %d", &producer, &seq) != 2 || producer < 0 || producer >= kProducers ||
            line != Line(producer, seq)) {
            ++malformed;
            return;
        }
        if (seq <= last[producer])
            ++outOfOrder;
        last[producer] = seq;
        ++received;
    }
};

class InstalledAdapter : public ::testing::Test {
protected:
    void SetUp() override { previous_ = zvcore::debug::InstallMasterTraceHandler(&adapter); }
    void TearDown() override { zvcore::debug::InstallMasterTraceHandler(previous_); }

    void RunProducers(std::atomic<bool>* done = nullptr)
    {
        std::vector<std::thread> threads;
        std::atomic<int> ready{0};
        for (int p = 0; p < kProducers; ++p)
            threads.emplace_back([p, &ready] {
                ready.fetch_add(1);
                while (ready.load() < kProducers) {
                }
                for (int i = 0; i < kLinesEach; ++i)
                    zvcore::debug::Trace(Line(p, i));
            });
        for (std::thread& t : threads)
            t.join();
        if (done)
            done->store(true);
    }

    TraceAdapter adapter{500};

private:
    zvcore::debug::TraceHandler* previous_ = nullptr;
};

} // namespace

TEST_F(InstalledAdapter, ConcurrentProducersLoseNothingWhileACallbackIsRegistered)
{
    Receiver receiver;
    adapter.Queue().SetCallback([&receiver](std::string line) { receiver(line); });
    RunProducers();
    EXPECT_EQ(receiver.received, kProducers * kLinesEach);
    EXPECT_EQ(receiver.malformed, 0);
    EXPECT_EQ(receiver.outOfOrder, 0);
    EXPECT_EQ(adapter.Queue().QueuedCount(), 0);
}

TEST_F(InstalledAdapter, RegisteringWhileProducersTraceNeverCorruptsTheRing)
{
    Receiver receiver;
    std::atomic<bool> done{false};
    std::thread registrar([&] {
        int rounds = 0;
        while (!done.load() || rounds < 2) {
            adapter.Queue().SetCallback([&receiver](std::string line) { receiver(line); });
            adapter.Queue().ClearCallback();
            ++rounds;
        }
    });
    RunProducers(&done);
    registrar.join();

    // Whatever is still waiting is the newest part of what was traced, at most one ring's worth.
    EXPECT_LE(adapter.Queue().QueuedCount(), 500);
    adapter.Queue().SetCallback([&receiver](std::string line) { receiver(line); });
    EXPECT_EQ(adapter.Queue().QueuedCount(), 0);
    EXPECT_EQ(receiver.malformed, 0);
    EXPECT_EQ(receiver.outOfOrder, 0);
    EXPECT_LE(receiver.received, kProducers * kLinesEach);
    EXPECT_GE(receiver.received, 500);
}
