// One handler connected to the same signal of many objects, one scoped connection per object.

#include <vector>

#include <boost/intrusive_ptr.hpp>
#include <boost/signals2/signal.hpp>

#include <gtest/gtest.h>

#include "Multitrack/Document/SignalConnectionMap.h"
#include "zvcore/utility/RefCountedObject.h"

namespace {

// Each object owns its own signal, and the reference count lets the second test see who still
// holds the object.
class Source : public zvcore::utility::RefCountedObject {
public:
    boost::signals2::signal<void(int)> changed;
};
using SourcePtr = boost::intrusive_ptr<Source>;

TEST(SignalConnectionMap, ConnectsEachKeyOnceAndCutsItsConnectionAlone)
{
    std::vector<int> heard;
    // All connections share this one handler, so heard gathers the values of both sources in the
    // order they were sent.
    app::utility::SignalConnectionMap<SourcePtr, void(int)> map([&](int value) { heard.push_back(value); });
    const SourcePtr a(new Source), b(new Source);

    map.Connect(a, a->changed);
    map.Connect(a, a->changed); // the key has its connection: no second slot
    map.Connect(b, b->changed);
    // A null key is ignored even with a live signal: the size stays 2.
    map.Connect(nullptr, a->changed);
    EXPECT_EQ(map.Size(), 2u);
    a->changed(1);
    b->changed(2);
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));

    map.Disconnect(a);
    // Disconnecting a key that no longer has a connection does nothing.
    map.Disconnect(a);
    EXPECT_FALSE(map.IsConnected(a));
    a->changed(3);
    b->changed(4);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 4}));

    // A key connected again gets a new connection.
    map.Connect(a, a->changed);
    a->changed(5);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 4, 5}));
}

TEST(SignalConnectionMap, ItsConnectionsGoWithIt)
{
    int heard = 0;
    const SourcePtr a(new Source);
    {
        app::utility::SignalConnectionMap<SourcePtr, void(int)> map([&](int) { ++heard; });
        map.Connect(a, a->changed);
        // One reference is a itself, the other the map's key. Once the map is gone the count is
        // back to 1 and the signal has no slots, so the lambda is not reached.
        EXPECT_EQ(a->RefCount(), 2) << "the entry keeps its key";
    }
    a->changed(1);
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(a->changed.num_slots(), 0u);
    EXPECT_EQ(a->RefCount(), 1);
}

} // namespace
