#include "zvmediatypes/WaveFileHeader.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace zvmediatypes {

namespace {

// Sizes add up saturating: a length near the top of the range gives the largest size, which fits
// no format, instead of wrapping round to a small one that seems to fit.
uint64_t Add(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
uint64_t Multiply(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? UINT64_MAX : product;
}

} // namespace

uint32_t WaveChannelMaskOf(const AudioChannelLayout& layout)
{
    // The loudspeaker bits of the extensible format, lowest first.
    static const std::pair<AudioChannelDescription, uint32_t> kBits[] = {
        {kAudioChannel_Left, 0x1},          {kAudioChannel_Right, 0x2},         {kAudioChannel_Center, 0x4},
        {kAudioChannel_LFE, 0x8},           {kAudioChannel_LeftSurround, 0x10}, {kAudioChannel_RightSurround, 0x20},
        {kAudioChannel_LeftCenter, 0x40},   {kAudioChannel_RightCenter, 0x80},  {kAudioChannel_CenterSurround, 0x100},
        {kAudioChannel_LeftSide, 0x200},    {kAudioChannel_RightSide, 0x400},
    };
    uint32_t mask = 0, last = 0;
    for (const AudioChannelDescription channel : layout) {
        const auto* found = std::find_if(std::begin(kBits), std::end(kBits),
                                         [&](const auto& bit) { return bit.first == channel; });
        if (found == std::end(kBits) || found->second <= last)
            return 0;
        last = found->second;
        mask |= found->second;
    }
    return mask;
}

WaveFileHeader::WaveFileHeader(int channels, int rate, int bitsPerSample, bool isFloat, int64_t frames, bool allowRf64,
                               uint64_t riffLimit, const std::vector<Chunk>& chunks, uint32_t channelMask)
{
    uint64_t chunkBytes = 0;
    bool chunksFit = true;
    for (const Chunk& chunk : chunks) {
        chunksFit = chunksFit && IsWritableChunk(chunk);
        chunkBytes = Add(chunkBytes, Add(8 + uint64_t(chunk.bytes.size() & 1), chunk.bytes.size()));
    }
    const uint32_t bits = uint32_t(bitsPerSample);
    const uint32_t blockAlign = uint32_t(channels) * (bits / 8);
    const uint64_t frameCount = uint64_t(frames < 0 ? 0 : frames);
    dataBytes_ = Multiply(frameCount, blockAlign);
    const bool extensible = channels > 2;
    const uint32_t fmtSize = extensible ? 40 : isFloat ? 18 : 16;
    const uint64_t riff =
        Add(Add(4 + (8 + fmtSize) + (isFloat ? 12 : 0) + 8 + 8 + 28, chunkBytes), Add(dataBytes_, dataBytes_ & 1)) -
        (8 + 28);
    rf64_ = riff > riffLimit && allowRf64;
    // An RF64 file's sizes are 64 bits, but a saturated one stands for a size nothing holds.
    const bool sizesKnown = riff < UINT64_MAX - (8 + 28) && dataBytes_ < UINT64_MAX;
    fits_ = (riff <= riffLimit || rf64_) && sizesKnown && channels > 0 && rate > 0 && chunksFit;
    if (!fits_)
        return;
    bytes_.reserve(size_t(80 + chunkBytes));
    constexpr uint32_t kDs64Bytes = 8 + 28;
    Text(rf64_ ? "RF64" : "RIFF");
    U32(rf64_ ? 0xFFFFFFFFu : uint32_t(riff));
    Text("WAVE");
    if (rf64_) {
        Text("ds64");
        U32(28);
        U64(riff + kDs64Bytes);
        U64(dataBytes_);
        U64(frameCount);
        U32(0); // no table of other chunks' sizes
    }
    Text("fmt ");
    U32(fmtSize);
    U16(extensible ? 0xFFFE : isFloat ? 3 : 1);
    U16(uint16_t(channels));
    U32(uint32_t(rate));
    U32(uint32_t(rate) * blockAlign);
    U16(uint16_t(blockAlign));
    U16(uint16_t(bits));
    if (extensible) {
        U16(22);
        U16(uint16_t(bits)); // every bit of a sample is valid
        U32(channelMask);
        // The sample format's identifier: PCM (1) or float (3), then the fixed tail.
        static const unsigned char kTail[] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                              0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        U16(isFloat ? 3 : 1);
        bytes_.insert(bytes_.end(), std::begin(kTail), std::end(kTail));
    } else if (isFloat) {
        U16(0); // no extension
    }
    if (isFloat) {
        Text("fact");
        U32(4);
        U32(rf64_ || frameCount > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(frameCount));
    }
    for (const Chunk& chunk : chunks) {
        bytes_.insert(bytes_.end(), chunk.id.begin(), chunk.id.end());
        // Readers of RF64 files skip a chunk by its size alone: there the pad byte is counted in it.
        U32(uint32_t(chunk.bytes.size() + (rf64_ ? chunk.bytes.size() & 1 : 0)));
        bytes_.insert(bytes_.end(), chunk.bytes.begin(), chunk.bytes.end());
        if (chunk.bytes.size() & 1)
            bytes_.push_back(0);
    }
    Text("data");
    U32(rf64_ ? 0xFFFFFFFFu : uint32_t(dataBytes_));
}

bool WaveFileHeader::IsWritableChunk(const Chunk& chunk)
{
    static const std::string_view kOwn[] = {"RIFF", "RF64", "WAVE", "ds64", "fmt ", "fact", "data"};
    return chunk.id.size() == 4 && std::find(std::begin(kOwn), std::end(kOwn), chunk.id) == std::end(kOwn) &&
           chunk.bytes.size() <= 0xFFFFFFFEull;
}

void WaveFileHeader::U64(uint64_t v)
{
    U32(uint32_t(v));
    U32(uint32_t(v >> 32));
}

void WaveFileHeader::Text(const char* four) { bytes_.insert(bytes_.end(), four, four + 4); }
void WaveFileHeader::U16(uint16_t v) { bytes_.insert(bytes_.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void WaveFileHeader::U32(uint32_t v)
{
    bytes_.insert(bytes_.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

} // namespace zvmediatypes
