#pragma once
// What the session's members that make tracks share: the random colour of a new clip track and
// the layout a new track's format takes from its channel count.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"

namespace hbe {
class Track;
}

namespace app {

/// A random hue in [0, 360) when the appearance preference asks for it (as it does when it
/// cannot be read); the back end's default hue otherwise. Nothing for a null track.
void ApplyRandomTrackColor(const boost::intrusive_ptr<hbe::Track>& track);

/// The format with the standard layout of its channel count: mono, stereo or 5.1. Other counts
/// keep their layout, which already has as many channels.
hbe::AudioFormat GetAudioFormatWithDefaultLayout(const hbe::AudioFormat& format);

} // namespace app
