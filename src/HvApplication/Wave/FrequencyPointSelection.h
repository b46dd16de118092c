#pragma once
// A free-form frequency selection drawn in the spectral view: its points and a shape code. The
// document checks only the shape's number of points (kind 1 needs at least 3, kinds 2 and 3 at
// least 1, other kinds any) and that kinds 1 and 3 cannot be inverted; the factor and the flag
// belong to the user interface and are carried unchanged.

#include <cstdint>
#include <vector>

#include "Wave/FrequencyPoint.h"

namespace app {

struct FrequencyPointSelection {
    std::vector<FrequencyPoint> points;
    /// Shape code.
    uint32_t kind = 0;
    float factor = 1.0f;
    bool flag = true;
};

} // namespace app
