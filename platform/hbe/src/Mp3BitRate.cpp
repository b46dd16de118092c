#include "Mp3BitRate.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace hbe::detail {

namespace {

// How far after the tag the first frame is looked for.
constexpr int64_t kSearchBytes = 64 * 1024;

uint32_t Be32(const unsigned char* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }

bool ReadAt(int fd, int64_t at, size_t size, std::vector<unsigned char>& out)
{
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size - done, off_t(at + int64_t(done)));
        if (n <= 0)
            break;
        done += size_t(n);
    }
    out.resize(done);
    return done > 0;
}

} // namespace

bool ReadMp3BitRate(int fd, int64_t fileSize, Mp3BitRate& rate)
{
    rate = {};
    std::vector<unsigned char> head;
    int64_t start = 0;
    if (!ReadAt(fd, 0, 10, head))
        return false;
    // An ID3v2 tag: its size in four bytes of seven bits, and a footer of ten when flagged.
    if (head.size() == 10 && std::memcmp(head.data(), "ID3", 3) == 0) {
        if ((head[6] | head[7] | head[8] | head[9]) & 0x80)
            return false;
        start = 10 + (int64_t(head[6]) << 21 | int64_t(head[7]) << 14 | int64_t(head[8]) << 7 | int64_t(head[9]));
        if (head[5] & 0x10)
            start += 10;
    }
    if (start >= fileSize)
        return false;
    std::vector<unsigned char> bytes;
    if (!ReadAt(fd, start, size_t(std::min(kSearchBytes, fileSize - start)), bytes))
        return false;
    static const int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
    static const int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
    static const int kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
        const unsigned char* h = bytes.data() + at;
        if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
            continue;
        const int version = (h[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layer = (h[1] >> 1) & 3;   // 1: Layer III
        const int index = h[2] >> 4, rateIndex = (h[2] >> 2) & 3;
        if (version == 1 || layer != 1 || index == 0 || index == 15 || rateIndex == 3)
            continue;
        const bool mpeg1 = version == 3;
        const int sampleRate = kRates[mpeg1 ? 0 : version == 2 ? 1 : 2][rateIndex];
        const bool mono = (h[3] >> 6) == 3;
        rate.bitsPerSecond = int64_t(mpeg1 ? kMpeg1[index] : kMpeg2[index]) * 1000;
        // The info frame's tag follows the side information: "Xing" for a variable rate, "Info"
        // for a constant one.
        const size_t tag = at + 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
        if (tag + 16 <= bytes.size() && std::memcmp(bytes.data() + tag, "Xing", 4) == 0) {
            const uint32_t flags = Be32(bytes.data() + tag + 4);
            if ((flags & 3) == 3) { // both the frame count and the byte count
                const int64_t frames = Be32(bytes.data() + tag + 8), size = Be32(bytes.data() + tag + 12);
                const int64_t samples = frames * (mpeg1 ? 1152 : 576);
                if (frames > 0 && size > 0 && samples > 0) {
                    rate.bitsPerSecond = size * 8 * sampleRate / samples;
                    rate.variable = true;
                }
            }
        }
        return true;
    }
    return false;
}

} // namespace hbe::detail
