#pragma once
// One point of a frequency selection drawn in the spectral view: a sample position and a
// frequency, in the unit of the user interface that draws it.

#include <cstdint>

namespace app {

class FrequencyPoint {
public:
    FrequencyPoint() = default;
    FrequencyPoint(int64_t time, float frequency) : time(time), frequency(frequency) {}
    FrequencyPoint(const FrequencyPoint&) = default;
    FrequencyPoint& operator=(const FrequencyPoint&) = default;
    virtual ~FrequencyPoint() = default;

    /// Sample position.
    int64_t time = 0;
    float frequency = 0.0f;
};

} // namespace app
