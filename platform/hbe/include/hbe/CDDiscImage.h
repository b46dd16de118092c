#pragma once
// A disc as it is to be written: its CD-Text and its tracks, their audio captured as block
// references, so a worker writes it while the layout it came from goes on being edited.

#include <cstdint>
#include <memory>
#include <vector>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/CDTrack.h"

namespace hbe {

class CDSequence;

struct CDDiscImage {
    struct Track {
        /// Channels 0 and 1 from position 0, at 44,100 Hz; silence past their end.
        AudioSelection audio;
        /// In samples, whole CD frames.
        int64_t length = 0;
        /// Silence before the audio, in samples.
        int64_t pause = 0;
        uint16_t genreCode = 0;
        CDTextItems text;
    };
    CDTextItems text;
    uint16_t genreCode = 0;
    std::vector<Track> tracks;
};

/// The layout's disc as it is now (main thread): each track's conformed audio when it has one,
/// else its source. Null, with the reason, when that audio is not 44,100 Hz stereo.
std::shared_ptr<const CDDiscImage> CaptureCDDiscImage(const CDSequence& layout, zvcore::UTF16String* errorText);

} // namespace hbe
