/*
 * Copies the values of a packet into a zero-filled buffer of fixed size, each at its own byte
 * offset, so a value the packet lacks leaves its field as zeros.
 */
#include "chunks/BroadcastWaveChunk.h"

#include <algorithm>

#include "hbe/XmpMetadata.h"

namespace hbe::chunks {

std::string BroadcastWaveChunkOf(const XmpMetadata& packet)
{
    std::string bytes(kBextFixedSize, '\0');
    // A text longer than its field is cut there: the field holds as many bytes as it has.
    const auto put = [&](size_t at, size_t size, const zvcore::UTF16String& text) {
        const std::string utf8 = zvcore::UTF16to8(text);
        bytes.replace(at, std::min(size, utf8.size()), utf8, 0, std::min(size, utf8.size()));
    };
    zvcore::UTF16String text, time;
    if (packet.GetBwfDescription(text))
        put(0, 256, text);
    if (packet.GetBwfOriginator(text))
        put(256, 32, text);
    if (packet.GetBwfOriginatorReference(text))
        put(288, 32, text);
    if (packet.GetBwfCreationDate(text, time)) {
        put(320, 10, text);
        put(330, 8, time);
    }
    int64_t reference = 0;
    // Stored low byte first: 48000 (0xBB80) puts 0x80 at 338 and 0xBB at 339. A reference of zero
    // or below leaves the eight bytes zero.
    if (packet.GetBwfTimeOffset(reference) && reference > 0)
        for (int i = 0; i < 8; ++i)
            bytes[size_t(338 + i)] = char(uint8_t(uint64_t(reference) >> (8 * i)));
    bytes[346] = 1; // version
    return bytes;
}

} // namespace hbe::chunks
