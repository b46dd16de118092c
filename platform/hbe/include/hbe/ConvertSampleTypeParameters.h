#pragma once
// The parameters of a sample-type conversion: the target's rate, depth and layout, how source
// channels are mixed into the target's, resampling and dithering.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "zvaudiodsp/DitherTypes.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {

class AudioSourceSequence;

/// How much dither noise is kept where the signal is silent. The numbers are stored in
/// preferences, so they never change.
enum DitherDynamicAmountType : int {
    kDitherDynamicAmount_Always = 0,
    kDitherDynamicAmount_Automatic = 1,
    kDitherDynamicAmount_Off = 2,
};

struct ConvertSampleTypeParameters {
    int32_t targetSampleRate = 0;
    /// Bits per sample; 0 keeps the source's depth.
    int32_t targetBitDepth = 0;
    zvmediatypes::AudioChannelLayout targetChannelLayout;
    /// Percent of the left and right source channels in each target channel.
    double leftMix = 100.0;
    double rightMix = 100.0;
    /// Resampling quality, 0 (fastest) to 100 (best).
    double quality = 50.0;
    bool prePostFilter = true;
    bool dither = false;
    dsp::DitherPDF ditherPDF = dsp::kDitherPDF_Triangular;
    dsp::DitherShaping ditherShaping = dsp::kDitherShaping_None;
    /// Hertz where the noise shaping begins.
    double crossover = 16000.0;
    /// Noise shaping strength in decibels.
    double strength = 24.0;
    dsp::DitherAdaptive adaptiveMode = dsp::kDitherAdaptive_Off;
    DitherDynamicAmountType dynamicAmount = kDitherDynamicAmount_Automatic;

    /// Whether converting the sequence changes its format: another rate, channel layout or bit
    /// depth than it has (a rate of 0, an empty layout or a depth of 0 keeps the sequence's).
    /// False for a null sequence.
    bool DoesSequenceNeedConversion(const boost::intrusive_ptr<AudioSourceSequence>& sequence) const;

    friend bool operator==(const ConvertSampleTypeParameters&, const ConvertSampleTypeParameters&) = default;
};

} // namespace hbe
