/*
 * Exercises a container of timed values through its edits, its lookups and its change
 * notifications. Lookups interpolate between keyframes, straight or with splines, and fall back to
 * a default when there are none. GetCurve hands out a shared curve that later edits leave as it
 * was, so a reader on another thread can keep using it while the owner edits. An edit that changes
 * something is told first to the holder's notice and then to the connected slots, unless it is
 * made silently or inside a suspension, which tells its changes once at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "hvc/KeyframeContainer.h"

namespace {

using hvc::KeyframeContainer;
using hvc::KeyframeCurve;
using hvc::KeyframeSet;
using Key = hvc::KeyframeBase<float>;

TEST(KeyframeContainer, ValuesFollowTheKeyframes)
{
    struct Row {
        const char* what;
        KeyframeSet keys;
        bool splines;
        int64_t time;
        float expected;
    };
    const KeyframeSet two{{0.2f, 100}, {0.6f, 300}};
    // Between keyframes the value is linear: at 150 it is 0.2 + (50 / 200) * 0.4 = 0.3. The rows
    // at the limits of int64_t need times outside the keyframes to be clamped before any
    // subtraction, as the lowest time minus 100 would overflow.
    const Row rows[] = {
        {"no keyframe: the default", {}, false, 12345, 0.75f},
        {"one keyframe, before it", {{0.3f, 1000}}, false, -50, 0.3f},
        {"one keyframe, after it", {{0.3f, 1000}}, true, 1 << 30, 0.3f},
        {"two, before the first", two, false, std::numeric_limits<int64_t>::min(), 0.2f},
        {"two, at the first", two, false, 100, 0.2f},
        {"two, at the midpoint", two, false, 200, 0.4f},
        {"two, a quarter in", two, false, 150, 0.3f},
        {"two, at the last", two, false, 300, 0.6f},
        {"two, after the last", two, false, std::numeric_limits<int64_t>::max(), 0.6f},
        {"two with splines: one piece, a straight line", two, true, 200, 0.4f},
        {"a step back down", {{0.0f, 0}, {1.0f, 10}, {0.0f, 20}}, false, 15, 0.5f},
    };
    for (const Row& row : rows) {
        // The default differs from the expected value of every row that has keyframes, so falling
        // back to it by mistake shows.
        KeyframeContainer c(0.75f);
        c.SetKeyframes(row.keys);
        c.EnableSplines(row.splines);
        EXPECT_NEAR(c.GetValue(row.time), row.expected, 1e-6) << row.what;
        EXPECT_EQ(c.IsEmpty(), row.keys.empty()) << row.what;
    }
}

TEST(KeyframeContainer, SplinesPassThroughTheKeyframesAndNeverLeaveTheirNeighboursRange)
{
    // A rise, a plateau, a sharp fall and a late small rise: every shape that makes plain cubic
    // splines overshoot.
    const KeyframeSet keys{{0.0f, 0}, {0.9f, 1000}, {1.0f, 1100}, {1.0f, 3000}, {0.1f, 3100}, {0.15f, 9000}};
    KeyframeContainer c;
    c.SetKeyframes(keys);
    c.EnableSplines(true);
    const std::vector<Key> k(keys.begin(), keys.end());
    bool curved = false;
    for (size_t i = 0; i + 1 < k.size(); ++i) {
        // The bounds come from the two neighbours alone, not from the whole set. On the plateau
        // from 1100 to 3000 both are 1, so every value there must be exactly 1.
        const float lo = std::min(k[i].GetValue(), k[i + 1].GetValue());
        const float hi = std::max(k[i].GetValue(), k[i + 1].GetValue());
        EXPECT_EQ(c.GetValue(k[i].GetTime()), k[i].GetValue());
        for (int64_t t = k[i].GetTime(); t <= k[i + 1].GetTime(); ++t) {
            const float v = c.GetValue(t);
            ASSERT_GE(v, lo) << t;
            ASSERT_LE(v, hi) << t;
            // Not just the straight line.
            const double s = double(t - k[i].GetTime()) / double(k[i + 1].GetTime() - k[i].GetTime());
            // One time more than 0.001 off the line is enough; pieces that stay straight do not
            // clear the flag.
            curved |= std::abs(v - (k[i].GetValue() + s * (k[i + 1].GetValue() - k[i].GetValue()))) > 1e-3;
        }
    }
    EXPECT_TRUE(curved);
    // The plateau stays flat.
    EXPECT_EQ(c.GetValue(2000), 1.0f);
}

TEST(KeyframeContainer, RunsOfValuesMatchSingleLookups)
{
    const KeyframeSet keys{{0.5f, -20}, {0.25f, 7}, {1.0f, 8}, {0.0f, 40}};
    for (bool splines : {false, true}) {
        const KeyframeCurve curve(keys, 0.0f, splines);
        // Runs starting before, inside and past the keyframes, crossing each of them.
        for (int64_t start : {-100, -21, 0, 7, 39, 41}) {
            // Eighty values from -100 end at -21, one short of the first keyframe; from -21 they
            // reach 58 and cross all four, including the neighbours at 7 and 8.
            std::vector<float> run(80);
            curve.GetValues(start, run.data(), run.size());
            for (size_t i = 0; i < run.size(); ++i)
                ASSERT_EQ(run[i], curve.GetValue(start + int64_t(i))) << start << " " << i << " " << splines;
        }
    }
    std::vector<float> run(3);
    KeyframeCurve().GetValues(5, run.data(), run.size());
    EXPECT_EQ(run, std::vector<float>(3, 0.0f));
}

TEST(KeyframeContainer, ARangeTakesTheKeyframesAtBothEnds)
{
    KeyframeContainer container;
    container.SetKeyframes({{0.1f, -5}, {0.2f, 0}, {0.3f, 40}, {0.4f, 100}, {0.5f, 101}});
    const auto times = [](const KeyframeSet& keys) {
        std::vector<int64_t> out;
        for (const Key& key : keys)
            out.push_back(key.GetTime());
        return out;
    };
    EXPECT_EQ(times(container.GetKeyframesInRange(0, 100)), (std::vector<int64_t>{0, 40, 100}));
    EXPECT_EQ(times(container.GetKeyframesInRange(41, 99)), std::vector<int64_t>{});
    // Reversed bounds give nothing; they are not swapped.
    EXPECT_EQ(times(container.GetKeyframesInRange(100, 0)), std::vector<int64_t>{});
    // What comes back is the keyframes themselves, values and all.
    EXPECT_EQ(container.GetKeyframesInRange(40, 40), (KeyframeSet{{0.3f, 40}}));
    EXPECT_FLOAT_EQ(container.GetKeyframesInRange(40, 40).begin()->GetValue(), 0.3f);
}

TEST(KeyframeContainer, CurvesAndCopiesKeepWhatTheyWereGiven)
{
    KeyframeContainer c(0.5f);
    c.SetKeyframes({{0.0f, 0}, {1.0f, 100}});
    // Taken before the edits below, so it must go on giving 0.5 halfway between 0 and 1.
    const auto before = c.GetCurve();
    KeyframeContainer copy = c;
    EXPECT_TRUE(copy == c);
    c.SetKeyframes({{0.0f, 0}, {0.0f, 100}});
    c.SetDefaultValue(0.1f);
    EXPECT_EQ(before->GetValue(50), 0.5f);
    EXPECT_EQ(copy.GetValue(50), 0.5f);
    // Both keyframes are now 0, and the new default of 0.1 plays no part while keyframes exist.
    EXPECT_EQ(c.GetValue(50), 0.0f);
    EXPECT_FALSE(copy == c);
    // Keyframes at the same times that differ only in a flag are not the same.
    KeyframeContainer flagged = copy;
    flagged.SetKeyframes({{0.0f, 0, true}, {1.0f, 100}});
    EXPECT_FALSE(flagged == copy);
}

TEST(KeyframeContainer, ACurveGivesEachKeyframeByIndexInTimeOrder)
{
    // Put in out of order, with every pair of flags and a value no double rounds.
    const KeyframeSet set = {{0.1f, 300, true, true}, {-2.5f, -40}, {1.0f / 3.0f, 7, false, true}, {8.0f, 90, true}};
    // Index order is -40, 7, 90, 300, so index 0 holds -2.5 and index 3 holds 0.1 with both flags
    // set.
    const KeyframeCurve curve(set, 0.0f, true);
    ASSERT_EQ(curve.GetKeyframeCount(), set.size());
    size_t k = 0;
    for (const Key& key : set) {
        SCOPED_TRACE(k);
        EXPECT_EQ(curve.GetKeyframeTime(k), key.GetTime());
        EXPECT_EQ(curve.GetKeyframeValue(k), key.GetValue());
        EXPECT_EQ(curve.GetKeyframeFirstFlag(k), key.GetFirstFlag());
        EXPECT_EQ(curve.GetKeyframeSecondFlag(k), key.GetSecondFlag());
        ++k;
    }
    EXPECT_EQ(KeyframeCurve().GetKeyframeCount(), 0u);
}

TEST(KeyframeContainer, AWorkerReadsItsCurveWhileTheOwnerEdits)
{
    KeyframeContainer c;
    c.SetKeyframes({{0.0f, 0}, {1.0f, 1000}});
    // The shared pointer keeps this curve alive after the container has moved on. The reader uses
    // only this curve and never the container, which the owner is changing.
    const std::shared_ptr<const KeyframeCurve> taken = c.GetCurve();
    std::atomic<bool> wrong{false};
    std::thread reader([&] {
        for (int round = 0; round < 2000; ++round)
            if (taken->GetValue(500) != 0.5f)
                wrong = true;
    });
    for (int round = 0; round < 2000; ++round) {
        // The first value runs from 0 to 6, so an edit leaking into the taken curve would show:
        // with 3, the straight line at 500 gives 2, not 0.5.
        c.SetKeyframes({{float(round % 7), 0}, {1.0f, 1000}});
        c.EnableSplines(round % 2 == 0);
    }
    reader.join();
    EXPECT_FALSE(wrong);
}

TEST(KeyframeContainer, ListenersHearEachChangeOnceAndASuspensionAsOne)
{
    KeyframeContainer c;
    int heard = 0;
    const boost::signals2::scoped_connection connection = c.ConnectChanged([&] { ++heard; });
    c.SetKeyframes({{0.5f, 10}});
    EXPECT_EQ(heard, 1);
    c.SetKeyframes({{0.5f, 10}});
    EXPECT_EQ(heard, 1) << "the same keyframes change nothing";
    c.SetKeyframes({{0.7f, 10}}, false);
    EXPECT_EQ(heard, 1) << "a silent change";
    EXPECT_EQ(c.GetValue(0), 0.7f);
    c.SetDefaultValue(0.2f);
    c.EnableSplines(true);
    EXPECT_EQ(heard, 3);
    {
        // Suspensions nest: the end of the inner one tells nothing, and the three edits are heard
        // as one when the outer one ends.
        KeyframeContainer::ChangeSuspender outer(c);
        {
            KeyframeContainer::ChangeSuspender inner(c);
            c.SetKeyframes({});
            c.SetDefaultValue(0.3f);
        }
        EXPECT_EQ(heard, 3);
        c.EnableSplines(false);
    }
    EXPECT_EQ(heard, 4);
    {
        // A suspension without an edit stays silent.
        KeyframeContainer::ChangeSuspender unchanged(c);
    }
    EXPECT_EQ(heard, 4);
    // A copy has listeners of its own.
    KeyframeContainer copy = c;
    copy.SetDefaultValue(0.9f);
    EXPECT_EQ(heard, 4);
    // Assignment counts as a change, as the defaults differ, and the listener stays connected to
    // the container assigned to.
    c = copy;
    EXPECT_EQ(heard, 5);
}

TEST(KeyframeContainer, UntouchedContainersShareAnEmptyCurveAndEachEditIsItsOwn)
{
    KeyframeContainer a(0.5f), b(0.5f), other(0.25f);
    // Compares pointers, not contents: equal defaults share one curve object.
    EXPECT_EQ(a.GetCurve(), b.GetCurve());
    EXPECT_NE(a.GetCurve(), other.GetCurve());
    EXPECT_EQ(other.GetValue(0), 0.25f);

    a.SetKeyframes({{0.9f, 10}});
    EXPECT_NE(a.GetCurve(), b.GetCurve());
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetValue(10), 0.5f);
    b.SetDefaultValue(0.75f);
    EXPECT_EQ(a.GetDefaultValue(), 0.5f);
    b.EnableSplines(true);
    EXPECT_TRUE(b.AreSplinesEnabled());
    // The curve shared by new containers must not have been altered in place when b turned its
    // splines on.
    EXPECT_FALSE(KeyframeContainer(0.75f).AreSplinesEnabled());

    // Emptied again, it is equal to an untouched one; NaN and -0 defaults keep theirs.
    a.SetKeyframes({});
    EXPECT_TRUE(a == KeyframeContainer(0.5f));
    // Sharing by plain == on the default would go wrong here: NaN never equals itself, and -0
    // equals 0 though their signs differ.
    EXPECT_TRUE(std::isnan(KeyframeContainer(std::nanf("")).GetDefaultValue()));
    EXPECT_TRUE(std::signbit(KeyframeContainer(-0.0f).GetDefaultValue()));
    EXPECT_FALSE(std::signbit(KeyframeContainer(0.0f).GetDefaultValue()));
}

TEST(KeyframeContainer, TheHoldersNoticeHearsEachChangeBeforeTheSlotsUntilItIsReleased)
{
    KeyframeContainer c(0.5f);
    std::vector<char> heard;
    // Only the addresses of these two matter; they serve as keys for setting and releasing the
    // notice.
    int holder = 0, stranger = 0;
    c.SetChangeNotice(&holder, [&] { heard.push_back('n'); });
    const boost::signals2::scoped_connection slot = c.ConnectChanged([&] { heard.push_back('s'); });
    c.SetKeyframes({{0.1f, 1}});
    c.SetKeyframes({{0.1f, 1}}); // the same: no change
    EXPECT_EQ(heard, (std::vector<char>{'n', 's'}));
    {
        KeyframeContainer::ChangeSuspender suspend(c);
        c.SetDefaultValue(0.2f);
        c.EnableSplines(true);
    }
    EXPECT_EQ(heard.size(), 4u) << "a suspension is told once";

    KeyframeContainer copy(c);
    copy.SetKeyframes({});
    EXPECT_EQ(heard.size(), 4u) << "a copy has no notice";

    c.ReleaseChangeNotice(&stranger);
    c.SetKeyframes({});
    EXPECT_EQ(heard.size(), 6u) << "only its holder releases it";
    c.ReleaseChangeNotice(&holder);
    // After the release the slot still hears the change, so the last edit adds a lone 's'.
    c.SetKeyframes({{0.3f, 2}});
    EXPECT_EQ(heard, (std::vector<char>{'n', 's', 'n', 's', 'n', 's', 's'}));
}

} // namespace
