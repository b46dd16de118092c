#pragma once
// The channel configuration "CompTest" hands its effect for a document's channel count.

#include "zvmediatypes/AudioChannelLayout.h"

namespace hsc::dom::dsptests {

/// Stereo and 5.1 by their labels, other counts unlabelled.
zvmediatypes::AudioChannelLayout ComponentLayout(int channels);

} // namespace hsc::dom::dsptests
