// The host's run loop driven in-process, with a command of the test's own that starts back-end
// work the way the editor's commands will.

#include <string>

#include <gtest/gtest.h>

#include "CommandRunner.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/console/Console.h"
#include "zvcore/threads/Threads.h"

namespace {

class QuickJob : public hbe::AsyncOperation {
public:
    QuickJob() : AsyncOperation(u"Working...", u"Quick job") {}

protected:
    void Process() override {}
};

/// Queues a job and returns at once; the job's completion prints a line, and a slot of its
/// started signal makes the worker wait for the main thread before it begins.
class QueueJobCommand : public zvcore::console::Command {
public:
    using Command::Command;
    void Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out) override
    {
        boost::intrusive_ptr<hbe::AsyncOperation> job(new QuickJob);
        job->ConnectToProcessingStartedSignal([](hbe::AsyncOperationPtr) {}, 50);
        job->ConnectToProcessingFinishedSignal(
            [&out, arguments](hbe::AsyncOperationPtr done) {
                out << u"finished " << arguments
                    << (done->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed ? u"" : u" (not completed)")
                    << zvcore::endl;
            },
            50);
        out << u"queued " << arguments << zvcore::endl;
        if (!hbe::AsyncQueueManager::Queue(job, hbe::AsyncQueueManager::kQueue_Normal))
            throw std::runtime_error("not queued");
    }
};

class EchoCommand : public zvcore::console::Command {
public:
    using Command::Command;
    void Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out) override
    {
        out << arguments << zvcore::endl;
    }
};

class CommandRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        zvcore::threads::RegisterMainThread();
        zvcore::console::Initialize();
        zvcore::console::CommandRegistry::RegisterCommand(
            u"test.queuejob", u"", [](const zvcore::UTF16String& n, const zvcore::UTF16String& h) {
                return new QueueJobCommand(n, h);
            });
        zvcore::console::CommandRegistry::RegisterCommand(
            u"test.echo", u"", [](const zvcore::UTF16String& n, const zvcore::UTF16String& h) {
                return new EchoCommand(n, h);
            });
    }
    void TearDown() override
    {
        hbe::AsyncQueueManager::Shutdown();
        zvcore::console::Terminate();
    }
};

} // namespace

TEST_F(CommandRunner, AnOperationACommandQueuedIsHeardBeforeTheNextCommand)
{
    zvcore::oUTF16StringStream out;
    EXPECT_TRUE(hvhost::RunCommands({"test.queuejob a", "test.echo next", "test.queuejob b"}, out));
    EXPECT_EQ(zvcore::UTF16to8(out.str()), "queued a\r\nfinished a\r\nnext\r\nqueued b\r\nfinished b\r\n")
        << "each completion comes before the next command, the last one before the loop returns";
    EXPECT_TRUE(hbe::AsyncQueueManager::IsIdle());
}
