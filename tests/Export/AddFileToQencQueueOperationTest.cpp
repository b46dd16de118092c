// Handing a file to the encoder application: the replies at once, late, never, negative and from
// another thread, on a manual clock so the minute-long waits take no time; cancelling during each
// wait; a reply that comes after the operation gave up; the debug entry that names another file.

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "EncoderDouble.h"
#include "Export/AddFileToQencQueueOperation.h"
#include "hbe/AsyncQueueManager.h"
#include "zvcore/debug/DebugDatabase.h"

namespace {

using qenctest::Answer;
using OperationPtr = boost::intrusive_ptr<app::AddFileToQencQueueOperation>;

// Expected word for word by the tests. A refused connection and one that never answers give this
// same text, so the text alone does not tell them apart; the slice counts do.
const std::u16string kConnectionError = u"Failed to connect to Orvane Qenc Encoder.";
const std::u16string kQueueError = u"Failed to add the document to Orvane Qenc Encoder's queue.";
// Key of the debug entry that can replace the source file given to the operation. It has to be set
// before Make(), since the file is already compared before the operation runs.
constexpr const char* kPathEntry = "ExportWithQenc.CinevoProProjectFilePath";

// Fixture shared by all tests here: Make() builds an operation with fixed paths and preset, and
// Run() drives it to its end so that status, error and recorded calls can be read afterwards.
class AddFileToQencQueue : public asynctest::AsyncFixture {
protected:
    void TearDown() override
    {
        // The database is one shared instance, so an entry left behind would change the source
        // file of operations made by later tests.
        zvcore::debug::DebugDatabase::Instance().RemoveValue(kPathEntry);
        AsyncFixture::TearDown();
    }

    // The paths and preset name given here are the ones the tests compare with what reached the
    // encoder, so change both together.
    static OperationPtr Make()
    {
        return new app::AddFileToQencQueueOperation(zvcore::filesupport::File(u"/work/Film.cnvp"),
                                                    zvcore::filesupport::Dir(u"/work"),
                                                    zvcore::filesupport::File(u"/out/Film.mp4"),
                                                    new hmc::qencsupport::Preset(u"H.264 Stereo", 2));
    }
    /// Runs `operation` as a back-end job until its end has been delivered.
    static void Run(const OperationPtr& operation)
    {
        bool finished = false;
        // Connected before the operation is queued: a quick one could otherwise end before anyone
        // listens, and the pump below would wait for a signal already sent.
        ASSERT_TRUE(operation->ConnectToProcessingFinishedSignal([&](hbe::AsyncOperationPtr) { finished = true; }, 0));
        ASSERT_TRUE(hbe::AsyncQueueManager::Queue(operation, hbe::AsyncQueueManager::kQueue_Normal));
        ASSERT_TRUE(asynctest::PumpUntil([&] { return finished; }));
    }
};

TEST_F(AddFileToQencQueue, RepliesDecideTheOutcomeWithinTheBudget)
{
    struct Case {
        const char* what;
        Answer connect, queue;
        int status;
        std::u16string error;
        std::vector<std::string> calls;
        // Slices the manual clock should count over the whole run: 0 when the replies come at
        // once, negative when the case runs in real time and nothing is counted.
        int slices;
    };
    // A wait without a reply lasts this many slices. The number is pinned below, so changing
    // either constant stops the test before the cases run.
    const int full = app::AddFileToQencQueueOperation::kWaitBudgetMs / app::AddFileToQencQueueOperation::kWaitSliceMs;
    ASSERT_EQ(full, 120);
    // The recorded calls show how far each run got: a failed connection never reaches "queue", and
    // "run" follows only a successful queue reply. In the last row the connection takes no slices,
    // so all 120 belong to the queue wait.
    const Case cases[] = {
        {"both at once", Answer::Yes, Answer::Yes, hbe::kAsyncOperationStatus_Completed, u"", {"connect", "queue", "run"}, 0},
        {"both from another thread", Answer::YesFromThread, Answer::YesFromThread, hbe::kAsyncOperationStatus_Completed,
         u"", {"connect", "queue", "run"}, -1},
        {"no connection reply: a minute", Answer::Never, Answer::Yes, hbe::kAsyncOperationStatus_Failed,
         kConnectionError, {"connect"}, full},
        {"connection refused", Answer::No, Answer::Yes, hbe::kAsyncOperationStatus_Failed, kConnectionError,
         {"connect"}, 0},
        {"not queued", Answer::Yes, Answer::No, hbe::kAsyncOperationStatus_Failed, kQueueError, {"connect", "queue"}, 0},
        {"no queue reply: a minute", Answer::Yes, Answer::Never, hbe::kAsyncOperationStatus_Failed, kQueueError,
         {"connect", "queue"}, full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qenctest::EncoderDouble encoder(c.connect, c.queue);
        // A reply from a thread comes in real time: its case waits on the gate for real (a
        // manual clock would run out the budget first).
        std::optional<qenctest::ManualClock> clock;
        if (c.slices >= 0)
            clock.emplace();
        const OperationPtr operation = Make();
        // A raw pointer is enough, as the encoder calls this only during Run(), while `operation`
        // still holds the object; a counted one would let the encoder keep the operation alive.
        encoder.GetState().progress = [raw = operation.get()] { return raw->GetProgress(); };
        Run(operation);
        EXPECT_EQ(operation->GetOperationStatus(), c.status);
        EXPECT_EQ(operation->GetOperationError().GetErrorText(), c.error);
        if (!c.error.empty()) {
            EXPECT_EQ(operation->GetOperationError().GetErrorCode(), -1);
        }
        EXPECT_EQ(encoder.Calls(), c.calls);
        if (clock) {
            EXPECT_EQ(clock->Slices(), c.slices);
        }
        const auto& state = encoder.GetState();
        // Never on the main thread: the waits block the thread they run on.
        for (const uint64_t thread : state.threads)
            EXPECT_NE(thread, zvcore::threads::GetCurrentThreadID());
        // The three samples match "connect", "queue" and "run": the last is still 50 because
        // progress reaches 100 only after the run call.
        if (c.status == hbe::kAsyncOperationStatus_Completed) {
            // Connected at 0, queued at 50, done at 100.
            EXPECT_EQ(state.progressAtCall, (std::vector<float>{0.0f, 50.0f, 50.0f}));
            EXPECT_EQ(operation->GetProgress(), 100.0f);
            EXPECT_EQ(state.queuedFile.FullPath(), u"/work/Film.cnvp");
            EXPECT_EQ(state.destination.FullPath(), u"/out/Film.mp4");
            // Stops the test here rather than dereferencing a null preset on the next line.
            ASSERT_TRUE(state.preset);
            EXPECT_EQ(state.preset->GetName(), u"H.264 Stereo");
        }
    }
}

TEST_F(AddFileToQencQueue, AReplyWithinTheBudgetEndsTheWaitThere)
{
    qenctest::EncoderDouble encoder(Answer::Never, Answer::Yes);
    // The connection stays unanswered until the seventh slice, when the held reply is given as
    // yes. The operation then goes on to queue the file, and the count stays at 7 instead of 120.
    qenctest::ManualClock clock([&](int slice) {
        if (slice == 7)
            encoder.Pending()(true);
    });
    const OperationPtr operation = Make();
    Run(operation);
    EXPECT_EQ(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_Completed);
    EXPECT_EQ(clock.Slices(), 7);
    EXPECT_EQ(encoder.Calls(), (std::vector<std::string>{"connect", "queue", "run"}));
}

TEST_F(AddFileToQencQueue, AReplyAfterTheTimeOutFindsItsStateAlive)
{
    hbe::AsyncOperationPtr kept;
    qenctest::EncoderDouble encoder(Answer::Never, Answer::Yes);
    {
        // The inner block ends the clock and the local operation pointer before the late reply is
        // sent.
        qenctest::ManualClock clock;
        OperationPtr operation = Make();
        Run(operation);
        ASSERT_EQ(operation->GetOperationError().GetErrorText(), kConnectionError);
    }
    // The operation is gone; the encoder answers anyway, from a thread of its own.
    const hmc::qencsupport::ReplyFunction late = encoder.Pending();
    ASSERT_TRUE(late);
    // The thread gets its own copy of the reply function, and joining it makes sure the reply has
    // run completely before the calls are checked.
    std::thread replier([late] { late(true); });
    replier.join();
    // A late yes does not resume the work: nothing is queued after the time-out.
    EXPECT_EQ(encoder.Calls(), (std::vector<std::string>{"connect"}));
}

TEST_F(AddFileToQencQueue, CancellingDuringAWait)
{
    struct Case {
        const char* what;
        Answer connect, queue;
        int status;
        std::u16string error;
        std::vector<std::string> calls;
    };
    // The outcome depends on which wait is cancelled: the first ends as cancelled without an
    // error, the second as a failure with the same text as a missing queue reply.
    const Case cases[] = {
        {"the connection wait: ends quietly, queues nothing", Answer::Never, Answer::Yes,
         hbe::kAsyncOperationStatus_Cancelled, u"", {"connect"}},
        {"the queue wait: the queue error", Answer::Yes, Answer::Never, hbe::kAsyncOperationStatus_Failed, kQueueError,
         {"connect", "queue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qenctest::EncoderDouble encoder(c.connect, c.queue);
        // Made before the clock, unlike in the other tests, because the clock's callback needs the
        // pointer to cancel it.
        OperationPtr operation = Make();
        qenctest::ManualClock clock([raw = operation.get()](int slice) {
            if (slice == 3)
                raw->Cancel();
        });
        Run(operation);
        EXPECT_EQ(operation->GetOperationStatus(), c.status);
        EXPECT_EQ(operation->GetOperationError().GetErrorText(), c.error);
        EXPECT_EQ(encoder.Calls(), c.calls);
        // Seen at the next look, not after the whole budget.
        EXPECT_EQ(clock.Slices(), 3);
    }
}

TEST_F(AddFileToQencQueue, TheDebugEntryNamesTheFileQueued)
{
    struct Case {
        const char* entry; // null: none
        std::u16string queued;
    };
    // An empty entry counts the same as none: the file passed to the constructor stays.
    const Case cases[] = {
        {nullptr, u"/work/Film.cnvp"},
        {"", u"/work/Film.cnvp"},
        {"/projects/Other.cnvp", u"/projects/Other.cnvp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : "(none)");
        if (c.entry)
            zvcore::debug::DebugDatabase::Instance().SetValue(kPathEntry, c.entry);
        else
            zvcore::debug::DebugDatabase::Instance().RemoveValue(kPathEntry);
        qenctest::EncoderDouble encoder(Answer::Yes, Answer::Yes);
        const OperationPtr operation = Make();
        // Checked before the run to show that the file is settled when the operation is made; the
        // check after the run shows that the encoder gets the same one.
        EXPECT_EQ(operation->GetSourceFile().FullPath(), c.queued);
        Run(operation);
        EXPECT_EQ(encoder.GetState().queuedFile.FullPath(), c.queued);
    }
}

// The refusal comes from the connection's reply thread, as a real link's answer does; the wait
// ends with it.
TEST_F(AddFileToQencQueue, WithoutAnEncoderTheConnectionFails)
{
    // No manual clock here: it could use up the budget before the other thread replies, and the
    // time-out would give the same error text as the refusal.
    const OperationPtr operation = Make();
    Run(operation);
    EXPECT_EQ(operation->GetOperationStatus(), hbe::kAsyncOperationStatus_Failed);
    EXPECT_EQ(operation->GetOperationError().GetErrorText(), kConnectionError);
}

} // namespace
