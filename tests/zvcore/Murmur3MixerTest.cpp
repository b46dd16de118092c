// The 128-bit MurmurHash3 mixer: the published values of the x64 variant, the same result however
// the bytes are cut into pieces, and the identifier's byte order.

#include <string>

#include <gtest/gtest.h>

#include "zvcore/utility/Murmur3Mixer.h"

using zvcore::utility::Murmur3Mixer;

namespace {

// Mixes the text in as one piece, which makes it the reference that the piecewise results are
// compared with.
std::array<uint64_t, 2> HashOf(const std::string& text, uint32_t seed = 0)
{
    Murmur3Mixer mixer(seed);
    mixer.MixInData(text.data(), text.size());
    return mixer.Result();
}

} // namespace

TEST(Murmur3Mixer, GivesThePublishedValues)
{
    struct Case {
        std::string text;
        uint64_t h1, h2;
    } cases[] = {
        {"", 0, 0},
        {"hello", 0xcbd8a7b341bd9b02ull, 0x5b1e906a48ae1d19ull},
        {"The quick brown fox jumps over the lazy dog", 0xe34bbc7bbc071b6cull, 0x7a433ca9c49a9347ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto result = HashOf(c.text);
        EXPECT_EQ(result[0], c.h1);
        EXPECT_EQ(result[1], c.h2);
    }
}

TEST(Murmur3Mixer, PiecesGiveTheSameResultAsTheWhole)
{
    std::string text;
    for (int i = 0; i < 70; ++i)
        text += char('a' + i % 26);
    // The lengths lie on and beside multiples of 8 and 16, since the hash works on 16-byte blocks
    // made of two 8-byte halves and treats a shorter tail apart.
    for (size_t length : {size_t(0), size_t(7), size_t(8), size_t(9), size_t(15), size_t(16), size_t(17), size_t(70)}) {
        const std::string whole = text.substr(0, length);
        for (size_t cut : {size_t(1), size_t(3), size_t(16), size_t(20)}) {
            SCOPED_TRACE(std::to_string(length) + " in pieces of " + std::to_string(cut));
            Murmur3Mixer mixer;
            // The last piece is cut to what is left: 70 bytes in pieces of 20 go in as 20, 20, 20
            // and 10. A length of 0 mixes nothing in at all.
            for (size_t at = 0; at < whole.size(); at += cut)
                mixer.MixInData(whole.data() + at, std::min(cut, whole.size() - at));
            EXPECT_EQ(mixer.Result(), HashOf(whole));
        }
    }
    // A seed changes the result; the state goes on after a result is taken.
    EXPECT_NE(HashOf("hello", 1), HashOf("hello"));
    // Taking a result must not finish the running state, or the bytes mixed in afterwards would
    // give another hash than the whole text.
    Murmur3Mixer mixer;
    mixer.MixInData("hel", 3);
    (void)mixer.Result();
    mixer.MixInData("lo", 2);
    EXPECT_EQ(mixer.Result(), HashOf("hello"));
}

TEST(Murmur3Mixer, TheIdentifierHoldsBothHalvesLeastSignificantByteFirst)
{
    Murmur3Mixer mixer;
    mixer.MixInData("hello", 5);
    // 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(mixer.ToGuid().AsStdString().size(), 36u);
    const zvcore::utility::Guid guid = mixer.ToGuid();
    const auto& bytes = guid.Bytes();
    // The first half is 0xcbd8a7b341bd9b02, so its lowest byte 02 comes first and its highest, cb,
    // at index 7. The second half fills indexes 8 to 15 in the same way, from 19 to 5b.
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[7], 0xcb);
    EXPECT_EQ(bytes[8], 0x19);
    EXPECT_EQ(bytes[15], 0x5b);
}
