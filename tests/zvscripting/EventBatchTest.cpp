// Batches of record events in a run's queue: their events come out in order between what was
// queued around them, each filled and targeted from its own record with the texts the batch kept;
// a batch is charged once and given back with its last event, refused whole past the cap (the run
// then reports out of memory), and batches from several threads at once keep each thread's order.
// Event types are held once.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptTestClasses.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptRun.h"
#include "zvscripting/events/ScriptEvents.h"
#include "zvscripting/threads/ScriptThreads.h"

namespace {

using namespace zvscripting;
using zvcore::UTF16String;
using EventPtr = boost::intrusive_ptr<ScriptEventObject>;

// An event of a batch: who queued it, its place in that thread's order, a text of its batch.
struct Numbered {
    // The record holds no reference of its own, so whoever queues it must keep the object alive
    // until the work has been taken; the tests do so with a local ScriptObjectPtr.
    ScriptObject* target;
    // Points into the batch's own storage and is shared by every record of that batch, so it is
    // readable only as long as that storage lives.
    const UTF16String* text;
    int producer;
    // Runs on across a producer's batches instead of starting again at 0 in each.
    int sequence;
};

// Runs when the work is filled, not when it is queued. Text "b", producer 1 and sequence 2 give
// the detail "b/1/2". An event of another class fails the cast and is left as it is.
void FillNumbered(const Numbered& record, const EventPtr& event)
{
    if (auto* test = dynamic_cast<scripttest::TestEvent*>(event.get()))
        test->SetDetail(*record.text + u"/" + zvcore::UTF8to16(std::to_string(record.producer)) + u"/" +
                        zvcore::UTF8to16(std::to_string(record.sequence)));
}

ScriptObjectPtr TargetOfNumbered(const Numbered& record) { return ScriptObjectPtr(record.target); }

// A function-local static, so the kind is built once, on the first call, even when several
// producer threads arrive together. Every batch then refers to the same object.
const events::RecordEventKindOf<Numbered>& NumberedKind()
{
    static const auto kind =
        events::MakeRecordEventKind<Numbered, &FillNumbered, &TargetOfNumbered>(scripttest::TestEvent::GetClassname());
    return kind;
}

const events::EventType& Changed()
{
    static const events::EventType type(scripttest::TestEvent::kChanged);
    return type;
}

/// A batch of `count` events at `target`, numbered from `first`, sharing the text `text`.
bool QueueNumbered(ScriptObject* target, const std::string& text, int producer, int first, int count)
{
    events::EventBatch batch(static_cast<size_t>(count));
    // The converted string is a temporary that ends with this statement. The records must
    // therefore use the pointer KeepText returns, never the address of the argument.
    const UTF16String* kept = batch.KeepText(zvcore::UTF8to16(text));
    for (int i = 0; i < count; ++i)
        batch.Add(NumberedKind(), Changed(), Numbered{target, kept, producer, first + i});
    // False means that none of the events went in, either because there is no run or because the
    // batch would pass the memory cap.
    return batch.Queue();
}

bool QueuePlain(const ScriptObjectPtr& target, const std::string& detail)
{
    // Captured by value below, because the function that fills the event runs after this call has
    // returned.
    const UTF16String text = zvcore::UTF8to16(detail);
    return events::QueueEvent(target, scripttest::TestEvent::GetClassname(), scripttest::TestEvent::kChanged,
                              [text](const EventPtr& event) {
                                  if (auto* test = dynamic_cast<scripttest::TestEvent*>(event.get()))
                                      test->SetDetail(text);
                              });
}

/// One taken piece of work as delivery sees it: "call" for a function, else the event's class,
/// type and detail, and its target.
struct Taken {
    std::string what;
    ScriptObjectPtr target;
};

// Stands in for delivery, with side effects: a function is run here, and an event is filled here.
// Work that is taken but never described has neither happen.
Taken Describe(QueuedWork& work)
{
    if (!work.IsEvent()) {
        work.function();
        return {"call", nullptr};
    }
    // Made as a TestEvent whatever class the work names, which suits these tests as they queue no
    // other class. It is also why the cast below cannot give null.
    const EventPtr event(new scripttest::TestEvent());
    work.Fill(event);
    const auto* test = dynamic_cast<scripttest::TestEvent*>(event.get());
    return {std::string(work.EventClass()) + " " + work.EventType() + " " + zvcore::UTF16to8(test->GetDetail()),
            work.FindTarget()};
}

std::vector<Taken> TakeAll(ScriptRun& run)
{
    std::vector<Taken> taken;
    QueuedWork work;
    // Each piece is described before the next TakeNext reuses `work`. TakeNext also waits while
    // work is pending, so the loop ends only when the queue is empty and nothing more is
    // announced.
    while (run.TakeNext(work))
        taken.push_back(Describe(work));
    return taken;
}

std::vector<std::string> What(const std::vector<Taken>& taken)
{
    std::vector<std::string> what;
    for (const Taken& t : taken)
        what.push_back(t.what);
    return what;
}

ScriptRunSettings WithCap(size_t bytes)
{
    ScriptRunSettings settings;
    settings.memoryCap = bytes;
    return settings;
}

TEST(EventType, EqualTextsShareOneTextAndOthersDiffer)
{
    // Joined at run time, so the shared address checked below cannot come from two equal literals
    // that happen to be one.
    const events::EventType a(std::string("Batch.Test.") + "Same");
    const events::EventType b("Batch.Test.Same");
    const events::EventType other("Batch.Test.Other");
    EXPECT_TRUE(a == b);
    EXPECT_EQ(&a.Text(), &b.Text());
    EXPECT_FALSE(a == other);
    EXPECT_EQ(a.Text(), "Batch.Test.Same");
    EXPECT_EQ(other.Text(), "Batch.Test.Other");
}

TEST(EventType, TextsHeldFromManyThreadsAtOnceAreOneEach)
{
    // Sized before the threads start, and thread t writes only slots t * 50 to t * 50 + 49. No
    // slot has two writers and the vector never moves, so no lock is needed.
    std::vector<const std::string*> seen(8 * 50);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &seen] {
            // The EventType is a temporary, yet the address of its text is kept and read later.
            // That works only because a text, once held, outlives the types that name it.
            for (int i = 0; i < 50; ++i)
                seen[size_t(t * 50 + i)] = &events::EventType("Batch.Threads." + std::to_string(i)).Text();
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < 8; ++t)
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(seen[size_t(t * 50 + i)], seen[size_t(i)]) << t << " " << i;
    EXPECT_EQ(*seen[7], "Batch.Threads.7");
}

TEST(EventBatch, ItsEventsComeInOrderBetweenWhatWasQueuedAroundIt)
{
    ScriptRun run{ScriptRunSettings()};
    const ScriptObjectPtr session(new scripttest::Session());
    const ScriptObjectPtr clip(new scripttest::Clip());
    bool called = false;
    ASSERT_TRUE(QueuePlain(session, "a"));
    ASSERT_TRUE(QueueNumbered(clip.get(), "b", 1, 0, 3));
    ASSERT_TRUE(threads::CallFunctionOnScriptingThread([&called] { called = true; }, 0));
    ASSERT_TRUE(QueueNumbered(session.get(), "c", 2, 0, 1));
    ASSERT_TRUE(QueuePlain(session, "d"));

    const std::vector<Taken> taken = TakeAll(run);
    EXPECT_EQ(What(taken), (std::vector<std::string>{
                               "TestEvent TestEvent.Changed a", "TestEvent TestEvent.Changed b/1/0",
                               "TestEvent TestEvent.Changed b/1/1", "TestEvent TestEvent.Changed b/1/2", "call",
                               "TestEvent TestEvent.Changed c/2/0", "TestEvent TestEvent.Changed d"}));
    EXPECT_TRUE(called);
    ASSERT_EQ(taken.size(), 7u);
    // "a" is entry 0 and the batch of three takes entries 1 to 3. The function is entry 4, with no
    // target, so the event of the second batch is entry 5.
    for (size_t i : {1u, 2u, 3u})
        EXPECT_EQ(taken[i].target, clip) << i;
    EXPECT_EQ(taken[5].target, session);
}

TEST(EventBatch, WorkQueuedWhileABatchIsTakenComesAfterIt)
{
    ScriptRun run{ScriptRunSettings()};
    const ScriptObjectPtr session(new scripttest::Session());
    ASSERT_TRUE(QueueNumbered(session.get(), "b", 1, 0, 3));
    std::vector<std::string> what;
    QueuedWork work;
    while (run.TakeNext(work)) {
        // After the first event two of the batch are still waiting. "later" must come behind both,
        // although it is queued while the batch is only partly taken.
        what.push_back(Describe(work).what);
        // A listener of the first event fires another.
        if (what.size() == 1)
            ASSERT_TRUE(QueuePlain(session, "later"));
    }
    EXPECT_EQ(what, (std::vector<std::string>{"TestEvent TestEvent.Changed b/1/0", "TestEvent TestEvent.Changed b/1/1",
                                              "TestEvent TestEvent.Changed b/1/2", "TestEvent TestEvent.Changed later"}));
}

TEST(EventBatch, IsChargedOnceAndGivenBackWithItsLastEvent)
{
    ScriptRun run{ScriptRunSettings()};
    const ScriptObjectPtr session(new scripttest::Session());
    events::EventBatch batch(100);
    const UTF16String* text = batch.KeepText(u"a text long enough to be held apart from the string itself");
    for (int i = 0; i < 100; ++i)
        batch.Add(NumberedKind(), Changed(), Numbered{session.get(), text, 0, i});
    // Read before Queue, which leaves the batch empty.
    const size_t bytes = batch.Bytes();
    // A lower bound only: 100 records and the characters of the text. What else a batch counts is
    // left open.
    EXPECT_GE(bytes, 100 * sizeof(events::RecordEvent) + text->size() * sizeof(char16_t));
    ASSERT_TRUE(batch.Queue());
    EXPECT_EQ(batch.Size(), 0u);
    const size_t charged = run.GetUsed();
    EXPECT_GT(charged, bytes);

    QueuedWork work;
    for (int i = 0; i < 99; ++i)
        ASSERT_TRUE(run.TakeNext(work));
    // 99 of 100 events are taken and the whole charge still stands, as the last event shares the
    // batch's storage. The charge does not shrink event by event.
    EXPECT_EQ(run.GetUsed(), charged);
    ASSERT_TRUE(run.TakeNext(work));
    // The charge ends when the last event is taken, while `work` still holds that event and,
    // through it, the batch's text.
    EXPECT_EQ(run.GetUsed(), 0u);
    // The last event still reads its batch's text.
    EXPECT_EQ(Describe(work).what, "TestEvent TestEvent.Changed a text long enough to be held apart from the string "
                                   "itself/0/99");
    EXPECT_FALSE(run.TakeNext(work));
}

TEST(EventBatch, PastTheCapIsRefusedWholeAndTheRunReportsOutOfMemory)
{
    // 16,384 bytes. With 8-byte pointers a Numbered takes 24 bytes, so 1,000 of them need at least
    // 24,000, while ten fit easily.
    ScriptRun run{WithCap(16 << 10)};
    const ScriptObjectPtr session(new scripttest::Session());
    ASSERT_TRUE(QueueNumbered(session.get(), "fits", 0, 0, 10));
    const size_t before = run.GetUsed();
    // 1,000 records are more than the 16 KiB left.
    EXPECT_FALSE(QueueNumbered(session.get(), "too many", 0, 10, 1000));
    EXPECT_EQ(run.GetUsed(), before);
    EXPECT_TRUE(run.WasMemoryExhausted());
    QueuedWork work;
    try {
        // The error comes on the very next take, ahead of the ten events that did fit and are
        // still queued.
        run.TakeNext(work);
        ADD_FAILURE() << "no out-of-memory error";
    } catch (const ScriptException& e) {
        EXPECT_EQ(std::string(e.what()), GetExceptionString(kScriptException_OutOfMemory));
    }
}

TEST(EventBatch, WithoutARunNothingIsQueuedAndAnEmptyBatchQueuesNothing)
{
    const ScriptObjectPtr session(new scripttest::Session());
    EXPECT_FALSE(QueueNumbered(session.get(), "nobody", 0, 0, 3));
    // Made only after the refused batch, so the checks below also show that nothing of that batch
    // was kept for a later run.
    ScriptRun run{ScriptRunSettings()};
    events::EventBatch empty;
    // True here means that nothing was refused, not that there is something to take.
    EXPECT_TRUE(empty.Queue());
    EXPECT_EQ(run.GetUsed(), 0u);
    QueuedWork work;
    EXPECT_FALSE(run.TakeNext(work));
}

TEST(EventBatch, BatchesFromManyThreadsKeepEachThreadsOrder)
{
    constexpr int kProducers = 4, kBatches = 200, kPerBatch = 25;
    ScriptRun run{ScriptRunSettings()};
    const ScriptObjectPtr session(new scripttest::Session());
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([p, &session, token = threads::BeginPendingWork()] {
            for (int b = 0; b < kBatches; ++b) {
                // Each batch its own text, freed once its events are taken.
                EXPECT_TRUE(QueueNumbered(session.get(), "t" + std::to_string(b), p, b * kPerBatch, kPerBatch));
                // True for b = 0, 50, 100 and 150, so each producer adds 4 plain events, 16 in
                // all.
                if (b % 50 == 0)
                    EXPECT_TRUE(QueuePlain(session, "plain"));
            }
        });

    // The sequence expected next from each producer. Producers may interleave freely, but a lost,
    // repeated or swapped event of one of them breaks its own count.
    std::vector<int> next(kProducers, 0);
    int plain = 0;
    QueuedWork work;
    // Takes while the producers queue; ends once each has let its pending work go.
    while (run.TakeNext(work)) {
        const Taken taken = Describe(work);
        if (taken.what == "TestEvent TestEvent.Changed plain") {
            ++plain;
            continue;
        }
        int p = -1, sequence = -1;
        const std::string prefix = "TestEvent TestEvent.Changed t";
        ASSERT_EQ(taken.what.rfind(prefix, 0), 0u) << taken.what;
        char text[32] = {};
        // After the prefix, "7/2/180" reads as text 7, producer 2, sequence 180. The width 31
        // leaves room for the terminating zero in `text`.
        ASSERT_EQ(std::sscanf(taken.what.c_str() + prefix.size(), "%31[0-9]/%d/%d", text, &p, &sequence), 3);
        ASSERT_TRUE(p >= 0 && p < kProducers) << taken.what;
        EXPECT_EQ(sequence, next[size_t(p)]) << taken.what;
        // Sequence 180 belongs to batch 180 / 25 = 7, whose text is "t7". This shows that an event
        // reads the text of its own batch while others are being freed.
        EXPECT_EQ(std::atoi(text), sequence / kPerBatch) << taken.what;
        next[size_t(p)] = sequence + 1;
    }
    for (std::thread& producer : producers)
        producer.join();
    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ(next[size_t(p)], kBatches * kPerBatch) << p;
    EXPECT_EQ(plain, kProducers * (kBatches / 50));
    EXPECT_EQ(run.GetUsed(), 0u);
}

} // namespace
