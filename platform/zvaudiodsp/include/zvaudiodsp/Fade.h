#pragma once
// Fade curves. The waveform fade render and the multitrack mixer both go through GetFadeGain, so a
// fade sounds the same wherever it is rendered.
//
// A shape runs from -100 to 100 and bends the curve vertically: 0 is the plain curve of its type,
// positive shapes bulge upwards (the level is near full for most of the fade), negative ones sag
// (the level stays low for most of it). A fade-out is the time reverse of the fade-in of the same
// curve.
// - logarithmic: shape 0 is a straight gain ramp; towards -100 the gain becomes exponential in
//   time, so the level in dB falls about evenly (about 35 dB down half way at -100); towards 100
//   the mirror image.
// - cosine: shape 0 is the raised cosine (an S-curve, half gain half way); 100 is the quarter sine
//   (equal power when two fades cross); -100 its mirror image, one minus the quarter cosine.

#include <cstddef>
#include <cstdint>

namespace dsp {

/// The shape of a new fade.
inline constexpr float kDefaultFadeShapeValue = 0.0f;

/// Curve factor of a logarithmic fade for a shape (clamped to -100..100): the growth rate of the
/// gain in nepers over the whole fade, 8 at shape 100, 0 at shape 0.
float GetLogVerticalModifier(float shape);

/// Curve factor of a cosine fade for a shape (clamped to -100..100): how far the raised cosine is
/// blended towards the quarter sine (positive) or its mirror image (negative), -1 to 1.
float GetCosineVerticalModifier(float shape);

/// The shape (-100..100, clamped) that a crossfade partner's fade of the same family takes so that
/// the two fades' summed power stays as close to 1 as the family allows: the least-squares best
/// over the fade of the given fade paired with the partner's (a fade-in with a fade-out over one range). The table behind
/// them is computed once per process. Where the best partner lies at an end of the range (the
/// family bends no further), the mapping is one-way: the opposite of that end is its own best
/// partner, not the shape it came from.
int GetOppositeFadeShapeValForConstantPowerCrossfade_Log(int shape);
int GetOppositeFadeShapeValForConstantPowerCrossfade_Cosine(int shape);

/// One fade: its range, direction and curve, in the positions its caller counts in (sequence
/// samples for a waveform, clip-relative samples for a clip).
struct FadeCurve {
    int64_t begin = 0;
    int64_t end = 0;
    bool fadeIn = true;
    bool logarithmic = true;
    /// From GetLogVerticalModifier or GetCosineVerticalModifier, whichever matches the curve type.
    float verticalModifier = 0.0f;
};

/// The gain at one position. Inside [begin, end) a fade-in rises from exactly 0 at begin towards 1,
/// a fade-out falls from 1 at begin towards 0; before the range a fade-in is 0 and a fade-out 1,
/// from end on a fade-in is 1 and a fade-out 0. An empty range (end <= begin) is no fade: 1.
/// With shape 0 on a logarithmic curve a fade-in and a fade-out over one range add up to 1.
float GetFadeGain(const FadeCurve& fade, int64_t position);

/// out[i] = in[i] * GetFadeGain(fade, first + i) for i below count; in and out may be the same.
void ApplyFade(const FadeCurve& fade, int64_t first, const float* in, float* out, size_t count);

} // namespace dsp
