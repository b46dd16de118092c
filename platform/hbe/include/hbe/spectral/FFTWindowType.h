#pragma once
// The analysis windows a sequence's spectral attributes name.

namespace hbe::spectral {

enum FFTWindowType : int {
    kFFTWindowType_Rectangular = 0,
    kFFTWindowType_Triangular = 1,
    kFFTWindowType_Hann = 2,
    kFFTWindowType_Hamming = 3,
    kFFTWindowType_BlackmanHarris = 4,
    kFFTWindowType_Blackman = 5,
};

} // namespace hbe::spectral
