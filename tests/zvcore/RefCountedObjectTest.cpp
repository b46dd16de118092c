#include <gtest/gtest.h>

#include <thread>

#include <boost/signals2/signal.hpp>

#include "zvcore/threads/MainThreadQueue.h"
#include "zvcore/utility/RefCountedObject.h"

namespace {

struct Node;
using NodePtr = boost::intrusive_ptr<Node>;

struct Seen {
    int destructorRuns = 0;
    int countInDestructor = -1;
    bool flagInDestructor = false;
    int slotCalls = 0;
};

/// Tells its watchers about itself as it goes, the way a model object announces its last change.
struct Node : zvcore::utility::RefCountedObject {
    explicit Node(Seen& seen) : seen(seen) {}
    ~Node() override
    {
        ++seen.destructorRuns;
        seen.countInDestructor = RefCount();
        seen.flagInDestructor = IsBeingDestroyed();
        // A temporary reference to this, and one more inside the slot.
        NodePtr self(this);
        goingAway(self);
    }
    Seen& seen;
    boost::signals2::signal<void(NodePtr)> goingAway;
};

TEST(RefCountedObject, CountsReferencesAndMarksNothingWhileAlive)
{
    Seen seen;
    NodePtr a(new Node(seen));
    EXPECT_EQ(a->RefCount(), 1);
    {
        NodePtr b = a;
        EXPECT_EQ(a->RefCount(), 2);
    }
    EXPECT_EQ(a->RefCount(), 1);
    EXPECT_FALSE(a->IsBeingDestroyed());
    a.reset();
    EXPECT_EQ(seen.destructorRuns, 1);
}

TEST(RefCountedObject, ReferencesTakenInTheDestructorNeitherReviveNorDeleteAgain)
{
    Seen seen;
    {
        NodePtr node(new Node(seen));
        node->goingAway.connect([&seen](NodePtr n) {
            ++seen.slotCalls;
            NodePtr copy = n; // a slot keeping a reference for the length of the call
            EXPECT_TRUE(copy->IsBeingDestroyed());
        });
    }
    EXPECT_EQ(seen.destructorRuns, 1) << "destroyed once, not again when the temporaries went";
    EXPECT_EQ(seen.slotCalls, 1);
    EXPECT_EQ(seen.countInDestructor, 0);
    EXPECT_TRUE(seen.flagInDestructor);
}

/// Hands its end to a queue: the last release posts it, and the queued call gives it one last
/// look before it goes, unless someone took it back meanwhile.
struct Handed : zvcore::utility::RefCountedObject {
    Handed(zvcore::threads::MainThreadQueue& queue, Seen& seen) : queue(queue), seen(seen) {}
    ~Handed() override
    {
        ++seen.destructorRuns;
        seen.flagInDestructor = IsBeingDestroyed();
        destroyedOn = std::this_thread::get_id();
    }
    void LastReferenceReleased() const override
    {
        ++handOvers;
        queue.Post([this] {
            flagWhenHanded = IsBeingDestroyed();
            if (RefCount() == 0)
                DestroyNow();
        });
    }
    zvcore::threads::MainThreadQueue& queue;
    Seen& seen;
    mutable int handOvers = 0;
    mutable bool flagWhenHanded = true;
    static inline std::thread::id destroyedOn;
};

TEST(RefCountedObject, LastReleaseCanHandTheEndElsewhere)
{
    zvcore::threads::MainThreadQueue queue;
    Seen seen;
    boost::intrusive_ptr<Handed> handed(new Handed(queue, seen));
    Handed* raw = handed.get();
    std::thread([p = std::move(handed)]() mutable { p.reset(); }).join();
    EXPECT_EQ(raw->handOvers, 1);
    EXPECT_EQ(seen.destructorRuns, 0) << "the released object is still whole";
    EXPECT_FALSE(raw->IsBeingDestroyed());
    EXPECT_EQ(raw->RefCount(), 0);

    queue.RunUntilIdle();
    EXPECT_EQ(seen.destructorRuns, 1);
    EXPECT_TRUE(seen.flagInDestructor);
    EXPECT_EQ(Handed::destroyedOn, std::this_thread::get_id()) << "ended where the queue runs";
}

TEST(RefCountedObject, AHandedObjectTakenBackLivesOnAndIsHandedAgainWhenReleased)
{
    zvcore::threads::MainThreadQueue queue;
    Seen seen;
    Handed* raw = new Handed(queue, seen);
    boost::intrusive_ptr<Handed>(raw).reset();
    ASSERT_EQ(raw->handOvers, 1);

    boost::intrusive_ptr<Handed> kept(raw); // taken back before the queued end ran
    EXPECT_EQ(raw->RefCount(), 1);
    queue.RunUntilIdle();
    EXPECT_EQ(seen.destructorRuns, 0) << "kept, so not destroyed";
    EXPECT_FALSE(raw->flagWhenHanded);

    kept.reset();
    EXPECT_EQ(raw->handOvers, 2);
    queue.RunUntilIdle();
    EXPECT_EQ(seen.destructorRuns, 1);
}

} // namespace
