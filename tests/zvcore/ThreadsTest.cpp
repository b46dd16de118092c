#include <thread>

#include <gtest/gtest.h>

#include "zvcore/threads/Threads.h"

using namespace zvcore::threads;

// Needs a process in which no thread has registered yet; ctest runs every test in one of its own.
TEST(MainThread, AWorkerAskingFirstNeverBecomesTheMainThread)
{
    if (MainThreadID() != 0)
        GTEST_SKIP() << "a main thread was registered earlier in this process";
    bool workerIsMain = true;
    std::thread worker([&] { workerIsMain = CurrentThreadIsRegisteredMainThread(); });
    worker.join();
    EXPECT_FALSE(workerIsMain);
    EXPECT_EQ(MainThreadID(), 0u) << "asking claimed nothing";
    EXPECT_FALSE(CurrentThreadIsRegisteredMainThread());

    RegisterMainThread();
    EXPECT_TRUE(CurrentThreadIsRegisteredMainThread());
    std::thread later([&] { workerIsMain = CurrentThreadIsRegisteredMainThread(); });
    later.join();
    EXPECT_FALSE(workerIsMain);
}
