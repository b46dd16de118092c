// The host's run loop driven in-process, with a command of the test's own that starts back-end
// work the way the editor's commands will.

#include <chrono>
#include <condition_variable>
#include <mutex>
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

/// A job that says it has run for `seconds` and steps its progress by 5 % from 0 to 100; each step
/// waits (at most `bound`) until the main thread has read the one before.
class SteppedJob : public hbe::AsyncOperation {
public:
    SteppedJob(double seconds, std::chrono::milliseconds bound)
        : AsyncOperation(u"Working...", u"Stepped job"), seconds_(seconds), bound_(bound)
    {
    }
    float GetProgress() const override
    {
        const float percent = AsyncOperation::GetProgress();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            read_ = std::max(read_, percent);
        }
        changed_.notify_all();
        return percent;
    }
    double GetDurationOfOperationInSeconds() const override { return seconds_; }
    /// Sets the progress from outside, for a job that is not run.
    void Report(float percent) { SetProgress(percent); }

protected:
    void Process() override
    {
        for (float percent = 0.0f; percent < 100.0f; percent += 5.0f) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait_for(lock, bound_, [&] { return read_ >= percent; });
            lock.unlock();
            SetProgress(percent + 5.0f);
        }
    }

private:
    const double seconds_;
    const std::chrono::milliseconds bound_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    mutable float read_ = -1.0f;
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

TEST_F(CommandRunner, ProgressIsATenthAtMostOnceAfterTheFirstSecond)
{
    struct Step {
        double seconds;
        float percent;
        const char* line;
    };
    const Step steps[] = {
        {0.5, 50.0f, ""}, // not a second yet
        {2.0, 5.0f, ""},  {2.0, 15.0f, "progress 10%"}, {2.0, 19.0f, ""}, {2.0, 35.0f, "progress 30%"},
        {2.0, 30.0f, ""}, {2.0, 99.0f, "progress 90%"}, {2.0, 100.0f, ""},
    };
    hvhost::ProgressLines lines;
    // The steps on one job, whose running time the test sets.
    struct Timed : SteppedJob {
        using SteppedJob::SteppedJob;
        double seconds = 0.0;
        double GetDurationOfOperationInSeconds() const override { return seconds; }
    };
    const boost::intrusive_ptr<Timed> job(new Timed(0.0, std::chrono::milliseconds(0)));
    for (const Step& step : steps) {
        job->seconds = step.seconds;
        job->Report(step.percent);
        EXPECT_EQ(lines.Look(*job), step.line) << step.seconds << " s, " << step.percent << " %";
    }
    // Its end is told, once.
    EXPECT_EQ(lines.Ended(), "progress 100%");
    EXPECT_EQ(lines.Ended(), "");
    // Another job starts over.
    const boost::intrusive_ptr<Timed> next(new Timed(0.0, std::chrono::milliseconds(0)));
    next->seconds = 3.0;
    next->Report(12.0f);
    EXPECT_EQ(lines.Look(*next), "progress 10%");
    // A job that told nothing ends without a line.
    const boost::intrusive_ptr<Timed> quick(new Timed(0.0, std::chrono::milliseconds(0)));
    quick->seconds = 0.5;
    quick->Report(50.0f);
    EXPECT_EQ(lines.Look(*quick), "");
    EXPECT_EQ(lines.Ended(), "");
}

TEST_F(CommandRunner, SettlingPrintsTheProgressOfLongWorkUnlessQuiet)
{
    std::string said;
    zvcore::UTF16OutputStream errors([&said](const zvcore::UTF16String& text) { said += zvcore::UTF16to8(text); });
    hvhost::SetErrorOutput(&errors);
    struct Case {
        double seconds;
        bool quiet;
        std::chrono::milliseconds bound;
        std::string said;
    };
    const Case cases[] = {
        {2.0, false, std::chrono::seconds(10),
         "progress 10%\r\nprogress 20%\r\nprogress 30%\r\nprogress 40%\r\nprogress 50%\r\nprogress 60%\r\n"
         "progress 70%\r\nprogress 80%\r\nprogress 90%\r\nprogress 100%\r\n"},
        // Work under a second, and a quiet run, say nothing; nobody reads those steps, so they
        // wait only briefly.
        {0.5, false, std::chrono::milliseconds(5), ""},
        {2.0, true, std::chrono::milliseconds(5), ""},
    };
    for (const Case& c : cases) {
        said.clear();
        hvhost::SetQuiet(c.quiet);
        const boost::intrusive_ptr<SteppedJob> job(new SteppedJob(c.seconds, c.bound));
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(job, hbe::AsyncQueueManager::kQueue_Normal));
        hvhost::Settle();
        errors.Flush();
        EXPECT_EQ(job->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
        EXPECT_EQ(said, c.said) << c.seconds << " s" << (c.quiet ? ", quiet" : "");
    }
    hvhost::SetQuiet(false);
    hvhost::SetErrorOutput(nullptr);
}

TEST_F(CommandRunner, AFailedCommandsTextGoesToTheErrorOutput)
{
    std::string said;
    zvcore::UTF16OutputStream errors([&said](const zvcore::UTF16String& text) { said += zvcore::UTF16to8(text); });
    hvhost::SetErrorOutput(&errors);
    zvcore::oUTF16StringStream out;
    EXPECT_FALSE(hvhost::RunCommands({"test.echo first", "no.such.command", "test.echo last"}, out));
    hvhost::SetErrorOutput(nullptr);
    EXPECT_EQ(zvcore::UTF16to8(out.str()), "first\r\nlast\r\n");
    EXPECT_NE(said, "");
    EXPECT_EQ(said.find("first"), std::string::npos) << said;
}
