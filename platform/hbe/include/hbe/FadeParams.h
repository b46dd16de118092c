#pragma once
// The fade of a clip side or of a waveform range: a plain record copied by value. Its curve is
// rendered by the DSP library's fade gain, the same for the waveform fade and the mixer.

#include <cstdint>

#include "zvaudiodsp/Fade.h"

namespace hbe {

struct FadeParams {
    /// Start and end of the fade in samples (from the clip start for a clip); empty when equal.
    int64_t beginOffset = 0;
    int64_t endOffset = 0;
    bool fadeIn = false;
    /// Logarithmic curve when true, cosine when false.
    bool logarithmic = true;
    /// -100 to 100.
    int32_t shape = 0;
    /// dsp::GetLogVerticalModifier or dsp::GetCosineVerticalModifier of the shape, by curve type.
    float verticalModifier = 0.0f;
    /// Crossfade link: symmetric when true.
    bool symmetricLink = true;

    friend bool operator==(const FadeParams&, const FadeParams&) = default;
};

/// The curve to render, in the positions the offsets count in.
inline dsp::FadeCurve GetFadeCurve(const FadeParams& params)
{
    return {params.beginOffset, params.endOffset, params.fadeIn, params.logarithmic, params.verticalModifier};
}

} // namespace hbe
