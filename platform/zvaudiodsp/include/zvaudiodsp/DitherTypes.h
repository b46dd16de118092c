#pragma once
// Dither settings. The numbers are stored in preferences, so they never change.

namespace dsp {

/// Probability density of the dither noise.
enum DitherPDF : int {
    kDitherPDF_Rectangular = 0,
    kDitherPDF_Triangular = 1,
    kDitherPDF_Gaussian = 2,
};

/// Noise shaping applied after dithering.
enum DitherShaping : int {
    kDitherShaping_None = 0,
    kDitherShaping_Light = 1,
    kDitherShaping_Medium = 2,
    kDitherShaping_Heavy = 3,
};

/// Whether the dither follows the signal level.
enum DitherAdaptive : int {
    kDitherAdaptive_Off = 0,
    kDitherAdaptive_On = 1,
};

} // namespace dsp
