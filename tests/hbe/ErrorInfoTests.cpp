/*
 * Checks two holders of error details as plain values: what makes them report an error, how
 * warnings pile up beside it, and how a copy, a cleared holder and an exception made from one
 * compare.
 */
#include <gtest/gtest.h>

#include "hbe/AsyncOperationError.h"
#include "hbe/AsyncOperationException.h"
#include "hbe/ExtendedErrorInfo.h"

TEST(ExtendedErrorInfo, HoldsAnErrorWarningsACancelMarkAndFlags)
{
    hbe::ExtendedErrorInfo info;
    EXPECT_FALSE(info.HasError());
    EXPECT_EQ(info.GetErrorCode(), 0);
    info.SetErrorText(u"XML ERROR: (line: 3, col: 1) bad");
    EXPECT_TRUE(info.HasError()) << "a text alone is an error";
    info.AddWarning(u"w1", false);
    info.AddWarning(u"w1", false);
    // Passing true skips a text already in the list, while false adds it again: the count goes 1,
    // 2, 2, 3.
    info.AddWarning(u"w1", true); // already there
    info.AddWarning(u"w2", true);
    EXPECT_EQ(info.GetWarningCount(), 3u);
    EXPECT_EQ(info.GetWarningText(2), u"w2");
    EXPECT_EQ(info.GetWarningText(3), u"") << "out of range gives an empty text";
    info.SetFlags(4);
    info.SetWasCancelled();
    EXPECT_TRUE(info.WasCancelled());

    const hbe::ExtendedErrorInfo copy = info;
    EXPECT_EQ(copy, info);
    info.Clear();
    EXPECT_EQ(info, hbe::ExtendedErrorInfo());
    // The copy shares nothing with the original, so clearing that leaves its flags at 4.
    EXPECT_EQ(copy.GetFlags(), 4u);

    const hbe::ExtendedErrorInfo coded(-2, u"");
    EXPECT_TRUE(coded.HasError());
    EXPECT_EQ(coded.GetErrorCode(), -2);
}

TEST(AsyncOperationError, CodeTextAndWarnings)
{
    hbe::AsyncOperationError none;
    EXPECT_FALSE(none.HasError());
    none.AddWarning(u"note");
    // A warning alone is no error.
    EXPECT_FALSE(none.HasError());
    EXPECT_EQ(none.GetWarningCount(), 1u);

    const hbe::AsyncOperationError error(-1, u"The target directory is not writable.");
    EXPECT_TRUE(error.HasError());
    const hbe::AsyncOperationException exception(error);
    EXPECT_EQ(exception.GetError(), error);
    EXPECT_STREQ(exception.what(), "The target directory is not writable.");
}
