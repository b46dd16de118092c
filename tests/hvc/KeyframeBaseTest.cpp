/*
 * Puts keyframes in a std::set, where two at the same time count as duplicates whatever their
 * values and flags, while equality looks at the flags too.
 */
#include <gtest/gtest.h>

#include <set>

#include "hvc/KeyframeBase.h"

namespace {

using Keyframe = hvc::KeyframeBase<float>;

TEST(KeyframeBase, ASetHoldsOneKeyframePerTimeInTimeOrderTheFirstPutIn)
{
    std::set<Keyframe> keyframes;
    EXPECT_TRUE(keyframes.insert(Keyframe(0.5f, 2000, true, false)).second);
    EXPECT_TRUE(keyframes.insert(Keyframe(0.25f, -10)).second);
    EXPECT_FALSE(keyframes.insert(Keyframe(0.75f, 2000, false, true)).second) << "a second keyframe at 2000";
    ASSERT_EQ(keyframes.size(), 2u);
    EXPECT_EQ(keyframes.begin()->GetTime(), -10);
    // The last element is the one at 2000; it must still be the first put in.
    const Keyframe& kept = *keyframes.rbegin();
    EXPECT_EQ(kept, Keyframe(0.5f, 2000, true, false));
    EXPECT_FALSE(kept == Keyframe(0.5f, 2000, true, true)) << "equal only in every field";
}

} // namespace
