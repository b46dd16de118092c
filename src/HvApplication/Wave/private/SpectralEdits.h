#pragma once
// What the spectral forms of the edit commands share: the mask handed to the sequence again
// before an edit reads it, the spectral edit operation over a range, and the frequency selection
// a copy started with.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Wave/WaveDocument.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AsyncOperation;
class AudioSourceSequence;
}

namespace app {

/// Hands the document's current mask to SetSpectralBitMask again, so the sequence holds it when
/// the next operation captures its input.
void RefreshSpectralBitMask(WaveDocument& document);

/// A spectral edit of (start, length) of the group's channels, set up with (invert, logMode);
/// null without an asset or a sequence.
boost::intrusive_ptr<hbe::AsyncOperation> CreateSpecEditOperation(WaveDocument& document,
                                                                  const zvcore::UTF16String& progress,
                                                                  const zvcore::UTF16String& description,
                                                                  const WaveDocument::ChannelGroup& group,
                                                                  int64_t start, int64_t length, bool invert,
                                                                  bool logMode);

/// The frequency selection a copy or cut starts with, kept with its job: the document's flag,
/// bounds and mask label the clipboard item and choose the cut's second step; the sequence's
/// spectral region (range, mask, inversion), as the copy read it, is the one that step removes.
struct CopiedBand {
    bool spectral = false;
    float low = 0.0f;
    float high = 1.0f;
    WaveDocument::BitMaskPtr mask;

    struct Region {
        bool hasRange = false;
        int64_t start = 0;
        int64_t length = 0;
        double lowHz = 0.0;
        double highHz = 0.0;
        WaveDocument::BitMaskPtr mask;
        bool inverse = false;

        static Region Of(const hbe::AudioSourceSequence& sequence);
        void HandTo(hbe::AudioSourceSequence& sequence) const;
    };
    Region region;
};

/// The document's frequency selection now, and its sequence's region (none without a sequence).
CopiedBand CaptureCopiedBand(const WaveDocument& document);

} // namespace app
