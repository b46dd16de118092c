/*
 * Turns bytes into base64 text and back, and feeds the decoder damaged text. Both functions report
 * success as a bool and write to an output argument: on success its old content is replaced, on
 * failure it stays as it was. The tests fill the outputs beforehand to see both.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "zvcore/utility/BinaryText.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BinaryText, BytesComeBackWhateverTheirLength)
{
    Bytes all;
    for (int i = 0; i < 256; ++i)
        all.push_back(std::uint8_t(i));
    // Every remainder of three, and every byte value.
    for (const size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(256)}) {
        const Bytes bytes(all.begin(), all.begin() + std::ptrdiff_t(n));
        std::string text = "old";
        ASSERT_TRUE(zvcore::utility::EncodeBinaryDataToUTF8String(bytes.data(), bytes.size(), text));
        // Each started group of three bytes gives four characters: 0 bytes give 0, 1 to 3 give 4,
        // and 256 give 86 * 4 = 344.
        EXPECT_EQ(text.size(), (n + 2) / 3 * 4);
        Bytes back{9};
        ASSERT_TRUE(zvcore::utility::DecodeBinaryDataFromUTF8String(text, back)) << text;
        EXPECT_EQ(back, bytes);
    }
    std::string text;
    EXPECT_TRUE(zvcore::utility::EncodeBinaryDataToUTF8String(reinterpret_cast<const std::uint8_t*>("hvp"), 3, text));
    EXPECT_EQ(text, "aHZw");
    // A null pointer with a length is refused, and the text from the call before remains.
    EXPECT_FALSE(zvcore::utility::EncodeBinaryDataToUTF8String(nullptr, 3, text));
    EXPECT_EQ(text, "aHZw");
}

TEST(BinaryText, DamagedTextIsRefusedAndTheBytesStay)
{
    const char* damaged[] = {
        "aHZ",      // a group cut short
        "aHZw=",    // padding without a group
        "aH==aHZw", // data after the padding
        "aH*w",     // outside the alphabet
        "a\xc3\xa9Zw", // not ASCII
    };
    for (const char* text : damaged) {
        Bytes bytes{1, 2, 3};
        EXPECT_FALSE(zvcore::utility::DecodeBinaryDataFromUTF8String(text, bytes)) << text;
        EXPECT_EQ(bytes, (Bytes{1, 2, 3}));
    }
}

} // namespace
