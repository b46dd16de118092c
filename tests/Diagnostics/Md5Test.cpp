/*
 * Checks the Md5 class against known digests and against OpenSSL's MD5 as a reference. Both sides
 * are turned into lower-case hex text, so results compare as strings and print readably when they
 * differ. Random messages come from fixed seeds, which makes a failure repeatable. Other tests
 * split a message into pieces, reuse a context after Final or Reset, and check the byte order of
 * Encode.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Diagnostics/Md5.h"

using app::Md5;

namespace {

std::string Hex(const uint8_t* bytes, size_t n)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        // The high half of the byte goes first: 0xd4 becomes "d4".
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 15];
    }
    return s;
}

// Calls Final, so it ends the current message; a later Update on the same object begins a new one.
std::string Digest(Md5& md5)
{
    uint8_t digest[Md5::kDigestSize];
    md5.Final(digest);
    return Hex(digest, sizeof digest);
}

std::string OurMd5(const std::vector<uint8_t>& data)
{
    Md5 md5;
    md5.Update(data.data(), data.size());
    return Digest(md5);
}

std::string OpenSslMd5(const std::vector<uint8_t>& data)
{
    // Room for the largest digest OpenSSL can produce; length tells how many bytes were filled, 16
    // for MD5.
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr), 1);
    return Hex(digest, length);
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = static_cast<uint8_t>(gen());
    return v;
}

} // namespace

TEST(Md5, RfcTestSuite)
{
    struct Case {
        const char* message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        Md5 md5;
        md5.Update(c.message, std::strlen(c.message));
        EXPECT_EQ(Digest(md5), c.digest) << '"' << c.message << '"';
    }
}

TEST(Md5, MatchesOpenSslAtEveryLengthAroundTheBlockEdges)
{
    // 55 bytes end in one final block, 56 need two; 64 fills one exactly.
    const std::vector<uint8_t> data = RandomBytes(200, 1);
    // Runs from the empty message to 200 bytes and so passes the padding edge at 55 and 56 bytes
    // again at 119 and 120. Each copy holds exactly n bytes.
    for (size_t n = 0; n <= data.size(); ++n) {
        std::vector<uint8_t> message(data.begin(), data.begin() + n);
        EXPECT_EQ(OurMd5(message), OpenSslMd5(message)) << n << " bytes";
    }
}

TEST(Md5, SplitUpdatesGiveTheSameDigest)
{
    const std::vector<uint8_t> data = RandomBytes(100000, 2);
    const std::string whole = OpenSslMd5(data);
    EXPECT_EQ(OurMd5(data), whole);

    // Created once outside the loop, so the rounds go on through one sequence and cut the data
    // differently.
    std::mt19937 gen(3);
    for (int round = 0; round < 20; ++round) {
        Md5 md5;
        size_t offset = 0;
        while (offset < data.size()) {
            // Mostly small pieces that straddle block edges, now and then a large one.
            size_t piece = gen() % 8 == 0 ? gen() % 5000 : gen() % 130;
            // Keeps the last piece inside the data: at offset 99950 a piece of 120 becomes 50. A
            // piece of 0 is possible too and has to leave the digest unchanged.
            piece = std::min(piece, data.size() - offset);
            md5.Update(data.data() + offset, piece);
            offset += piece;
        }
        EXPECT_EQ(Digest(md5), whole) << "round " << round;
    }
}

TEST(Md5, FinalLeavesTheContextReadyForTheNextMessage)
{
    // 1000 bytes are 15 blocks of 64 and 40 bytes over; none of these may leak into the digest of
    // the second message.
    const std::vector<uint8_t> first = RandomBytes(1000, 4), second = RandomBytes(77, 5);
    Md5 md5;
    md5.Update(first.data(), first.size());
    EXPECT_EQ(Digest(md5), OpenSslMd5(first));
    md5.Update(second.data(), second.size());
    EXPECT_EQ(Digest(md5), OpenSslMd5(second));
}

TEST(Md5, ResetDiscardsWhatWasHashed)
{
    Md5 md5;
    // Seven bytes do not fill a block, so Reset has to drop pending input as well as the running
    // state.
    md5.Update("garbage", 7);
    EXPECT_EQ(md5.Reset(), 0);
    md5.Update("abc", 3);
    EXPECT_EQ(Digest(md5), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, EncodeWritesLittleEndianWords)
{
    const uint32_t words[2] = {0x04030201u, 0xddccbbaau};
    uint8_t out[8] = {};
    // The length counts bytes, not words: 8 bytes are two words, each written with its lowest byte
    // first.
    Md5::Encode(out, words, 8);
    const uint8_t expected[8] = {0x01, 0x02, 0x03, 0x04, 0xaa, 0xbb, 0xcc, 0xdd};
    EXPECT_EQ(std::memcmp(out, expected, 8), 0);
}
