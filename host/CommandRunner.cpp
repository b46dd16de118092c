#include "CommandRunner.h"

#include <chrono>

#include "hbe/AsyncQueueManager.h"
#include "zvcore/console/Console.h"
#include "zvcore/threads/MainThreadQueue.h"

namespace hvhost {

namespace {

bool SomethingDue(const zvcore::threads::MainThreadQueue& queue)
{
    zvcore::threads::Clock::time_point due;
    return queue.NextDueTime(due) && due <= queue.Now();
}

} // namespace

void Settle()
{
    zvcore::threads::MainThreadQueue& queue = zvcore::threads::MainThreadQueue::Get();
    auto settled = [&queue] { return !SomethingDue(queue) && hbe::AsyncQueueManager::IsIdle(); };
    // A job may take as long as it takes; the bound only keeps each wait short.
    while (!queue.RunUntil(settled, std::chrono::minutes(1))) {
    }
}

bool RunCommands(const std::vector<std::string>& commands, zvcore::UTF16OutputStream& out)
{
    bool allRan = true;
    for (const std::string& command : commands) {
        if (!zvcore::console::CommandRegistry::ExecuteLine(zvcore::UTF8to16(command), out))
            allRan = false;
        out.Flush();
        // Completions and notifications of one command come before the next command starts.
        Settle();
        out.Flush();
    }
    return allRan;
}

} // namespace hvhost
