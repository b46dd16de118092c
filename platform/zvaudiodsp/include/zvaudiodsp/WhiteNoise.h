#pragma once
// White noise numbers: one generator for the whole process, so that values drawn anywhere follow
// one sequence. Safe to call from any thread.

#include <cstdint>

namespace dsp {

class WhiteNoise {
public:
    /// The next value, uniform in [0, 1).
    static double fRandom();
    /// Restarts the sequence from `seed`, so that a test sees known values.
    static void Seed(uint64_t seed);
};

} // namespace dsp
