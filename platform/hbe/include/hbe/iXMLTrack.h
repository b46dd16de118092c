#pragma once
// One entry of a file's iXML track list, with the indices counted from 0.

#include <cstdint>

#include "zvcore/UTF16String.h"

namespace hbe {

struct iXMLTrack {
    int64_t channelIndex = 0;    ///< the recorder's channel (CHANNEL_INDEX - 1)
    int64_t interleaveIndex = 0; ///< the channel's place in the file (INTERLEAVE_INDEX - 1)
    zvcore::UTF16String name;
    zvcore::UTF16String function;

    friend bool operator==(const iXMLTrack&, const iXMLTrack&) = default;
};

} // namespace hbe
