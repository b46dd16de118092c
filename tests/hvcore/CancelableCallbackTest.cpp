/*
 * Checks a reference-counted wrapper that hands out its function until it is cancelled. The tests
 * build one around a lambda or an empty function and read GetFunction and IsCancelled around a
 * Cancel, one of them while a second thread keeps taking the function.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hvcore/utility/CancelableCallback.h"

namespace {

using hvcore::utility::CancelableCallback;
using Callback = CancelableCallback<void(int, const std::vector<int>&)>;

TEST(CancelableCallback, GivesItsFunctionUntilCancelled)
{
    int got = 0;
    boost::intrusive_ptr<Callback> callback(new Callback([&](int value, const std::vector<int>& mask) {
        got = value + int(mask.size());
    }));
    EXPECT_FALSE(callback->IsCancelled());
    auto function = callback->GetFunction();
    ASSERT_TRUE(function);
    function(40, {1, 2});
    EXPECT_EQ(got, 42);

    callback->Cancel();
    EXPECT_TRUE(callback->IsCancelled());
    EXPECT_FALSE(callback->GetFunction());
    // A function taken before the cancel is the caller's own copy.
    function(1, {});
    EXPECT_EQ(got, 1);
}

TEST(CancelableCallback, CancellingReleasesWhatTheFunctionHolds)
{
    struct Held : zvcore::utility::RefCountedObject {};
    boost::intrusive_ptr<Held> held(new Held);
    boost::intrusive_ptr<Callback> callback(new Callback([held](int, const std::vector<int>&) {}));
    // One reference is the local pointer and the other the lambda's capture, so the drop to 1
    // below shows that Cancel destroyed the stored function.
    EXPECT_EQ(held->RefCount(), 2);
    callback->Cancel();
    EXPECT_EQ(held->RefCount(), 1);
    callback->Cancel(); // twice is harmless
    EXPECT_TRUE(callback->IsCancelled());
}

TEST(CancelableCallback, AnEmptyFunctionIsNotACancel)
{
    boost::intrusive_ptr<Callback> callback(new Callback(Callback::Function()));
    EXPECT_FALSE(callback->IsCancelled());
    EXPECT_FALSE(callback->GetFunction());
}

TEST(CancelableCallback, CancelRacesWithTakingTheFunction)
{
    boost::intrusive_ptr<Callback> callback(new Callback([](int, const std::vector<int>&) {}));
    // The thread holds its own reference. Its loop ends after 1000 tries or at the first empty
    // function, so either timing passes.
    std::thread other([callback] {
        for (int i = 0; i < 1000; ++i)
            if (!callback->GetFunction())
                return;
    });
    callback->Cancel();
    other.join();
    EXPECT_FALSE(callback->GetFunction());
}

} // namespace
