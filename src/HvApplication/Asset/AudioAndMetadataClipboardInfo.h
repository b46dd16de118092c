#pragma once
// The item of the audio clipboards: copied audio with its metadata. The clipboards never look
// inside it; the waveform document's copy fills it and paste reads it. A copy of the item copies
// the audio map and the two lists, and shares their reference-counted elements, the XMP packet
// and the bit mask.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Asset/ClipboardTemplate.h"
#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/Marker.h"
#include "hbe/PlayListItem.h"
#include "hbe/pliox/AudioSampleType.h"
#include "zvcore/utility/SmallBlockAllocator.h"

namespace hbe {
class XmpMetadata;
namespace spectral {
class BitMask;
}
} // namespace hbe

namespace app {

struct AudioAndMetadataClipboardInfo {
    AudioAndMetadataClipboardInfo();
    AudioAndMetadataClipboardInfo(const AudioAndMetadataClipboardInfo& other);
    AudioAndMetadataClipboardInfo(AudioAndMetadataClipboardInfo&& other) noexcept;
    AudioAndMetadataClipboardInfo& operator=(const AudioAndMetadataClipboardInfo& other);
    AudioAndMetadataClipboardInfo& operator=(AudioAndMetadataClipboardInfo&& other) noexcept;
    ~AudioAndMetadataClipboardInfo();

    /// The copied audio, each entry at the copying document's sample rate.
    hbe::AudioSelection audio;
    /// Copies of the markers of the copied range, their times counted from its start.
    zvcore::utility::SmallBlockAllocator::vector<boost::intrusive_ptr<hbe::Marker>> markers;
    /// Items that play the marker copies, with the loop counts of the items they copy.
    std::vector<boost::intrusive_ptr<hbe::PlayListItem>> playListItems;
    /// The file's XMP packet, only when the whole file was copied.
    boost::intrusive_ptr<hbe::XmpMetadata> xmp;
    /// Copied under a frequency selection that was not full, within these bounds (fractions of
    /// the Nyquist frequency) and the bit mask then current (may be null).
    bool spectral = false;
    float frequencyLow = 0.0f;
    float frequencyHigh = 0.0f;
    boost::intrusive_ptr<hbe::spectral::BitMask> spectralBitMask;
    /// The broadcast-wave time reference of the copied range's first sample, when markers came
    /// along and the file has one.
    bool hasBwfOffset = false;
    int64_t bwfOffset = 0;
    /// The sample type of the copying document's audio.
    pliox::AudioSampleType sampleType = pliox::kAudioSampleType_Unknown;
};

extern template class ClipboardTemplate<AudioAndMetadataClipboardInfo>;

} // namespace app
