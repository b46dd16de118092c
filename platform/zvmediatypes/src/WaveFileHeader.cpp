#include "zvmediatypes/WaveFileHeader.h"

namespace zvmediatypes {

WaveFileHeader::WaveFileHeader(int channels, int rate, int bitsPerSample, bool isFloat, int64_t frames, bool allowRf64,
                               uint64_t riffLimit)
{
    const uint32_t bits = uint32_t(bitsPerSample);
    const uint32_t blockAlign = uint32_t(channels) * (bits / 8);
    const uint64_t frameCount = uint64_t(frames < 0 ? 0 : frames);
    dataBytes_ = frameCount * blockAlign;
    const uint32_t fmtSize = isFloat ? 18 : 16;
    const uint64_t riff = 4 + (8 + fmtSize) + (isFloat ? 12 : 0) + 8 + dataBytes_ + (dataBytes_ & 1);
    rf64_ = riff > riffLimit && allowRf64;
    fits_ = (riff <= riffLimit || rf64_) && channels > 0 && rate > 0;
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
    U16(isFloat ? 3 : 1);
    U16(uint16_t(channels));
    U32(uint32_t(rate));
    U32(uint32_t(rate) * blockAlign);
    U16(uint16_t(blockAlign));
    U16(uint16_t(bits));
    if (isFloat) {
        U16(0); // no extension
        Text("fact");
        U32(4);
        U32(rf64_ || frameCount > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32_t(frameCount));
    }
    Text("data");
    U32(rf64_ ? 0xFFFFFFFFu : uint32_t(dataBytes_));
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
