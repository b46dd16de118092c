#include <gtest/gtest.h>

#include <boost/signals2/signal.hpp>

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

} // namespace
