#include "zvmediatypes/WaveFileHeader.h"

namespace zvmediatypes {

WaveFileHeader::WaveFileHeader(int channels, int rate, int bitsPerSample, bool isFloat, int64_t frames)
{
    const uint32_t bits = uint32_t(bitsPerSample);
    const uint32_t blockAlign = uint32_t(channels) * (bits / 8);
    dataBytes_ = uint64_t(frames < 0 ? 0 : frames) * blockAlign;
    const uint32_t fmtSize = isFloat ? 18 : 16;
    const uint64_t riff = 4 + (8 + fmtSize) + (isFloat ? 12 : 0) + 8 + dataBytes_ + (dataBytes_ & 1);
    fits_ = riff <= 0xFFFFFFFFull && channels > 0 && rate > 0;
    Text("RIFF");
    U32(uint32_t(riff));
    Text("WAVE");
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
        U32(uint32_t(frames));
    }
    Text("data");
    U32(uint32_t(dataBytes_));
}

void WaveFileHeader::Text(const char* four) { bytes_.insert(bytes_.end(), four, four + 4); }
void WaveFileHeader::U16(uint16_t v) { bytes_.insert(bytes_.end(), {uint8_t(v), uint8_t(v >> 8)}); }
void WaveFileHeader::U32(uint32_t v)
{
    bytes_.insert(bytes_.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
}

} // namespace zvmediatypes
