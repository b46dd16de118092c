#pragma once
// Analysis windows by their stored codes.

#include <vector>

namespace dsp {

enum WindowCode : int {
    kWindow_Rectangular = 0,
    kWindow_Triangular = 1,
    kWindow_Hann = 2,
    kWindow_Hamming = 3,
    kWindow_BlackmanHarris = 4,
    kWindow_Blackman = 5,
    kWindow_Welch = 6,
    kWindow_FlatTop = 7,
};

/// The periodic form of window `code` over `size` samples (the form whose shifted copies tile
/// evenly); empty for an unknown code or a size below 1.
std::vector<float> MakeWindow(int code, int size);

} // namespace dsp
