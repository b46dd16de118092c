#pragma once
// How the mixer lays the channels of a clip onto its track: the gains it adds each clip channel
// into each track channel with, by the same rules the mix uses (same count as it is, a mono clip
// into every channel, into mono as the mean, surround folded by the standard downmix).

#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {

class Clip;
class MultitrackSequence;

struct ClipChannelMix {
    /// The track's channels; labels unknown where neither the track nor the session names them.
    zvmediatypes::AudioChannelLayout layout;
    /// The channels the clip plays, as source channel indices in the clip's order: its partial
    /// source channels (those in range), else every channel of the sequence it plays.
    std::vector<int> sourceChannels;
    /// A row per track channel, a gain per clip channel (layout.size() x sourceChannels.size()).
    std::vector<float> gains;
};

/// The mix of `clip` on its track in `sequence`; false for a clip on none of its tracks or one that
/// plays no audio. Main thread.
bool GetClipChannelMix(const MultitrackSequence& sequence, const boost::intrusive_ptr<Clip>& clip, ClipChannelMix& out);

} // namespace hbe
