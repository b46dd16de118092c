#pragma once
// The header of a WAV file of integer PCM or 32-bit float samples, laid out the one way every
// writer of the program writes it: a float file's format chunk carries the size of its extension
// (18 bytes, as readers expect of every non-PCM format) and a fact chunk gives its frame count.
// A file of more than two channels has the extensible format chunk, whose channel mask says
// which loudspeaker each channel feeds (0: none named).
// Chunks of metadata given to it go between the format and the sound data, each padded to an even
// size (an RF64 file counts the pad byte in the chunk's size). The samples follow the header
// directly. Sizes past the 32 bits of the RIFF form make an RF64 file when allowed: its 32-bit
// sizes say 0xFFFFFFFF, and the "ds64" chunk right after the form's type holds the real ones.

#include <cstdint>
#include <string_view>
#include <vector>

#include "zvmediatypes/AudioChannelLayout.h"

namespace zvmediatypes {

/// The extensible format's channel mask of the layout: each channel's loudspeaker bit, when the
/// channels name distinct loudspeakers in the order of their bits (the order of a WAV file's
/// channels); 0 otherwise (discrete channels, or an order a mask cannot say).
uint32_t WaveChannelMaskOf(const AudioChannelLayout& layout);

class WaveFileHeader {
public:
    /// A chunk written before the sound data: `id` is its four characters, `bytes` its payload
    /// (its size fits 32 bits). Neither is kept beyond the constructor.
    struct Chunk {
        std::string_view id;
        std::string_view bytes;
    };

    /// `bitsPerSample` 8, 16 or 24 for PCM, 32 with `isFloat`. `riffLimit` is the largest RIFF
    /// size a plain file may have (lowered only by tests). The chunks count in the sizes checked.
    /// `channelMask` goes into the extensible format chunk of a file of more than two channels.
    WaveFileHeader(int channels, int rate, int bitsPerSample, bool isFloat, int64_t frames, bool allowRf64 = false,
                   uint64_t riffLimit = 0xFFFFFFFFull, const std::vector<Chunk>& chunks = {},
                   uint32_t channelMask = 0);
    /// Whether the chunk can go into the header: four characters that are not those of the
    /// chunks the header writes itself, and a payload whose size fits 32 bits.
    static bool IsWritableChunk(const Chunk& chunk);
    /// Whether the sizes fit the format: the 32-bit fields, or an RF64 file's.
    bool Fits() const { return fits_; }
    bool IsRf64() const { return rf64_; }
    const std::vector<unsigned char>& Bytes() const { return bytes_; }
    /// The size of the data chunk (without its pad byte).
    uint64_t DataBytes() const { return dataBytes_; }
    /// The data chunk ends with a pad byte when its size is odd.
    bool NeedsPad() const { return (dataBytes_ & 1) != 0; }

private:
    void Text(const char* four);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void U64(uint64_t v);

    std::vector<unsigned char> bytes_;
    uint64_t dataBytes_ = 0;
    bool fits_ = false;
    bool rf64_ = false;
};

} // namespace zvmediatypes
