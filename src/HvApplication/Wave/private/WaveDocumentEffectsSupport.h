#pragma once
// What applying an effect and previewing it share: the rounding of a component's positions and the
// dynamic sound removal with the process-wide learned sound model.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "zvcore/UTF16String.h"

namespace hbe {
class AsyncOperation;
class AudioSourceSequence;
} // namespace hbe
namespace hvc::components {
class DynamicNoiseRemoval;
}

namespace app::effects {

/// A component's position or duration in whole samples: plus 0.5, truncated toward zero.
int64_t RoundToSample(double value);

/// The learned model of the component's core (the process-wide one unless the component was given
/// its own, as a favorite's sound model is) can remove sound from `channelCount` channels at
/// `sampleRate` over `length` samples: both flags set, the same channels and rate, and thirty
/// minutes at most.
bool ModelFits(const hvc::components::DynamicNoiseRemoval& component, int channelCount, int sampleRate,
               int64_t length);

/// The removal of the component's settings with its core's model over the range of the group.
/// @pre ModelFits for the group's size.
boost::intrusive_ptr<hbe::AsyncOperation> CreateSoundRemoval(const hvc::components::DynamicNoiseRemoval& component,
                                                             const zvcore::UTF16String& progress,
                                                             const zvcore::UTF16String& description,
                                                             const boost::intrusive_ptr<hbe::AudioSourceSequence>& copy,
                                                             const hbe::AudioSourceChannelGroup& group, int64_t left,
                                                             int64_t length);

} // namespace app::effects
