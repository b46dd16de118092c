/*
 * Computes MD5 incrementally. Update counts the message bits, collects bytes in a 64-byte buffer
 * and runs Transform on each full block, which folds it into the four state words. Final pads
 * through Update itself, writes the state out as the digest and starts over with Init. A context
 * carries state between calls without any locking, so one message must not be fed from several
 * threads at once.
 */
#include "Diagnostics/Md5.h"

#include <cstring>

namespace app {

namespace {

constexpr uint32_t kInitialState[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Needs n from 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Assembles the word byte by byte, so neither the alignment of the input nor the byte order of the
// machine matters.
inline uint32_t LoadLittleEndian(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The four auxiliary functions, each step being a += f(b, c, d) + x + t; a = b + (a <<< s).
#define HV_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// A bitwise choice: where z has a 1 bit the result takes x, elsewhere y.
#define HV_MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define HV_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define HV_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements and evaluates its arguments more than once, so use it only as a full
// statement with plain variables.
#define HV_MD5_STEP(f, a, b, c, d, x, t, s)                                                                            \
    (a) += f((b), (c), (d)) + (x) + static_cast<uint32_t>(t);                                                          \
    (a) = RotateLeft((a), (s)) + (b)

} // namespace

void Md5::Init()
{
    std::memcpy(state_, kInitialState, sizeof state_);
    count_[0] = count_[1] = 0;
}

int Md5::Reset()
{
    Init();
    return 0;
}

void Md5::Update(const void* data, uint64_t length)
{
    const uint8_t* input = static_cast<const uint8_t*>(data);
    // Bytes already waiting in the buffer, derived from the bit count: after 70 bytes the count is
    // 560, 560 >> 3 is 70, and 70 & 63 leaves 6.
    unsigned index = (count_[0] >> 3) & 0x3F;

    const uint32_t addedBits = static_cast<uint32_t>(length << 3);
    count_[0] += addedBits;
    // An unsigned sum smaller than its addend has wrapped, so carry into the high word: 0xFFFFFFF8
    // + 16 gives 8, which is below 16.
    if (count_[0] < addedBits)
        ++count_[1];
    // The bits of length * 8 that the 32-bit low word cannot hold: 2^29 bytes add 0 to the low
    // word and 1 here.
    count_[1] += static_cast<uint32_t>(length >> 29);

    const unsigned partLength = kBlockSize - index;
    uint64_t i = 0;
    // With 60 bytes buffered and 70 arriving, 4 complete the buffer, one block of 64 is hashed
    // straight from the input, and the last 2 start the buffer again.
    if (length >= partLength) {
        std::memcpy(&buffer_[index], input, partLength);
        Transform(state_, buffer_);
        for (i = partLength; i + kBlockSize - 1 < length; i += kBlockSize)
            Transform(state_, &input[i]);
        // The buffer has been consumed, so the remainder below goes to its start.
        index = 0;
    }
    if (length > i)
        std::memcpy(&buffer_[index], &input[i], static_cast<size_t>(length - i));
}

void Md5::Final(uint8_t digest[kDigestSize])
{
    // One 0x80 byte followed by zeros; 64 bytes are enough because the padding is never longer
    // than that.
    static const uint8_t kPadding[kBlockSize] = {0x80};

    uint8_t bits[8];
    // Saved before padding, since the Update calls below advance count_ too.
    Encode(bits, count_, 8);

    // Pad to 56 bytes modulo 64, then append the bit count of the message before padding.
    const unsigned index = (count_[0] >> 3) & 0x3F;
    // Leaves exactly 8 bytes free in the last block: 3 buffered bytes get 53 (3 + 53 + 8 = 64),
    // while 60 get 60 and spill into a second block (60 + 60 + 8 = 128).
    const unsigned padLength = index < 56 ? 56 - index : 120 - index;
    Update(kPadding, padLength);
    Update(bits, 8);

    // The length bytes have just completed a block, so the state now covers the whole message and
    // the buffer holds nothing pending.
    Encode(digest, state_, kDigestSize);
    Init();
}

void Md5::Encode(uint8_t* output, const uint32_t* input, uint32_t length)
{
    // Lowest byte first, whatever the machine's byte order; 0x67452301 is written as 01 23 45 67.
    for (uint32_t i = 0, j = 0; j + 3 < length; ++i, j += 4) {
        output[j] = static_cast<uint8_t>(input[i]);
        output[j + 1] = static_cast<uint8_t>(input[i] >> 8);
        output[j + 2] = static_cast<uint8_t>(input[i] >> 16);
        output[j + 3] = static_cast<uint8_t>(input[i] >> 24);
    }
}

void Md5::Transform(uint32_t state[4], const uint8_t block[kBlockSize])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = LoadLittleEndian(block + 4 * i);

    // Work on copies, because the old state is needed again after the last step.
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    // Round 1
    HV_MD5_STEP(HV_MD5_F, a, b, c, d, x[0], 0xd76aa478, 7);
    // The variables change roles from step to step: each updates the one named first, and after
    // four steps the order repeats.
    HV_MD5_STEP(HV_MD5_F, d, a, b, c, x[1], 0xe8c7b756, 12);
    HV_MD5_STEP(HV_MD5_F, c, d, a, b, x[2], 0x242070db, 17);
    HV_MD5_STEP(HV_MD5_F, b, c, d, a, x[3], 0xc1bdceee, 22);
    HV_MD5_STEP(HV_MD5_F, a, b, c, d, x[4], 0xf57c0faf, 7);
    HV_MD5_STEP(HV_MD5_F, d, a, b, c, x[5], 0x4787c62a, 12);
    HV_MD5_STEP(HV_MD5_F, c, d, a, b, x[6], 0xa8304613, 17);
    HV_MD5_STEP(HV_MD5_F, b, c, d, a, x[7], 0xfd469501, 22);
    HV_MD5_STEP(HV_MD5_F, a, b, c, d, x[8], 0x698098d8, 7);
    HV_MD5_STEP(HV_MD5_F, d, a, b, c, x[9], 0x8b44f7af, 12);
    HV_MD5_STEP(HV_MD5_F, c, d, a, b, x[10], 0xffff5bb1, 17);
    HV_MD5_STEP(HV_MD5_F, b, c, d, a, x[11], 0x895cd7be, 22);
    HV_MD5_STEP(HV_MD5_F, a, b, c, d, x[12], 0x6b901122, 7);
    HV_MD5_STEP(HV_MD5_F, d, a, b, c, x[13], 0xfd987193, 12);
    HV_MD5_STEP(HV_MD5_F, c, d, a, b, x[14], 0xa679438e, 17);
    HV_MD5_STEP(HV_MD5_F, b, c, d, a, x[15], 0x49b40821, 22);

    // Round 2
    HV_MD5_STEP(HV_MD5_G, a, b, c, d, x[1], 0xf61e2562, 5);
    // Round 2 takes the words five apart, modulo 16: 1, 6, 11, 0 and so on.
    HV_MD5_STEP(HV_MD5_G, d, a, b, c, x[6], 0xc040b340, 9);
    HV_MD5_STEP(HV_MD5_G, c, d, a, b, x[11], 0x265e5a51, 14);
    HV_MD5_STEP(HV_MD5_G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
    HV_MD5_STEP(HV_MD5_G, a, b, c, d, x[5], 0xd62f105d, 5);
    HV_MD5_STEP(HV_MD5_G, d, a, b, c, x[10], 0x02441453, 9);
    HV_MD5_STEP(HV_MD5_G, c, d, a, b, x[15], 0xd8a1e681, 14);
    HV_MD5_STEP(HV_MD5_G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
    HV_MD5_STEP(HV_MD5_G, a, b, c, d, x[9], 0x21e1cde6, 5);
    HV_MD5_STEP(HV_MD5_G, d, a, b, c, x[14], 0xc33707d6, 9);
    HV_MD5_STEP(HV_MD5_G, c, d, a, b, x[3], 0xf4d50d87, 14);
    HV_MD5_STEP(HV_MD5_G, b, c, d, a, x[8], 0x455a14ed, 20);
    HV_MD5_STEP(HV_MD5_G, a, b, c, d, x[13], 0xa9e3e905, 5);
    HV_MD5_STEP(HV_MD5_G, d, a, b, c, x[2], 0xfcefa3f8, 9);
    HV_MD5_STEP(HV_MD5_G, c, d, a, b, x[7], 0x676f02d9, 14);
    HV_MD5_STEP(HV_MD5_G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Round 3
    HV_MD5_STEP(HV_MD5_H, a, b, c, d, x[5], 0xfffa3942, 4);
    // Round 3 starts at word 5 and advances by 3, modulo 16.
    HV_MD5_STEP(HV_MD5_H, d, a, b, c, x[8], 0x8771f681, 11);
    HV_MD5_STEP(HV_MD5_H, c, d, a, b, x[11], 0x6d9d6122, 16);
    HV_MD5_STEP(HV_MD5_H, b, c, d, a, x[14], 0xfde5380c, 23);
    HV_MD5_STEP(HV_MD5_H, a, b, c, d, x[1], 0xa4beea44, 4);
    HV_MD5_STEP(HV_MD5_H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    HV_MD5_STEP(HV_MD5_H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    HV_MD5_STEP(HV_MD5_H, b, c, d, a, x[10], 0xbebfbc70, 23);
    HV_MD5_STEP(HV_MD5_H, a, b, c, d, x[13], 0x289b7ec6, 4);
    HV_MD5_STEP(HV_MD5_H, d, a, b, c, x[0], 0xeaa127fa, 11);
    HV_MD5_STEP(HV_MD5_H, c, d, a, b, x[3], 0xd4ef3085, 16);
    HV_MD5_STEP(HV_MD5_H, b, c, d, a, x[6], 0x04881d05, 23);
    HV_MD5_STEP(HV_MD5_H, a, b, c, d, x[9], 0xd9d4d039, 4);
    HV_MD5_STEP(HV_MD5_H, d, a, b, c, x[12], 0xe6db99e5, 11);
    HV_MD5_STEP(HV_MD5_H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    HV_MD5_STEP(HV_MD5_H, b, c, d, a, x[2], 0xc4ac5665, 23);

    // Round 4
    HV_MD5_STEP(HV_MD5_I, a, b, c, d, x[0], 0xf4292244, 6);
    // Round 4 starts at word 0 and advances by 7, modulo 16.
    HV_MD5_STEP(HV_MD5_I, d, a, b, c, x[7], 0x432aff97, 10);
    HV_MD5_STEP(HV_MD5_I, c, d, a, b, x[14], 0xab9423a7, 15);
    HV_MD5_STEP(HV_MD5_I, b, c, d, a, x[5], 0xfc93a039, 21);
    HV_MD5_STEP(HV_MD5_I, a, b, c, d, x[12], 0x655b59c3, 6);
    HV_MD5_STEP(HV_MD5_I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    HV_MD5_STEP(HV_MD5_I, c, d, a, b, x[10], 0xffeff47d, 15);
    HV_MD5_STEP(HV_MD5_I, b, c, d, a, x[1], 0x85845dd1, 21);
    HV_MD5_STEP(HV_MD5_I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    HV_MD5_STEP(HV_MD5_I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    HV_MD5_STEP(HV_MD5_I, c, d, a, b, x[6], 0xa3014314, 15);
    HV_MD5_STEP(HV_MD5_I, b, c, d, a, x[13], 0x4e0811a1, 21);
    HV_MD5_STEP(HV_MD5_I, a, b, c, d, x[4], 0xf7537e82, 6);
    HV_MD5_STEP(HV_MD5_I, d, a, b, c, x[11], 0xbd3af235, 10);
    HV_MD5_STEP(HV_MD5_I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    HV_MD5_STEP(HV_MD5_I, b, c, d, a, x[9], 0xeb86d391, 21);

    // Added to the old state, not stored over it, so every block depends on all blocks before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef HV_MD5_STEP
#undef HV_MD5_I
#undef HV_MD5_H
#undef HV_MD5_G
#undef HV_MD5_F

} // namespace app
