#pragma once
// The law of a level fader: a normalized position and its level in decibels. The midpoint
// position is 0 dB; above it the level rises linearly to +range dB at position 1, below it the
// level falls logarithmically (with the same slope at the midpoint) to silence at position 0.
// Positions are not clamped to [0, 1], so every level has a position and the two conversions
// invert each other: levels above +range dB sit beyond position 1.

#include <cmath>
#include <limits>

namespace zvcore::utility {

template <typename T>
class FaderTranslator {
public:
    /// `midpoint` in (0, 1): the position of 0 dB; `range`: the level in dB at position 1.
    FaderTranslator(T midpoint, T range) : midpoint_(double(midpoint)), range_(double(range)) {}

    /// The level of a position; minus infinity at 0 and below (and for a position that is not a
    /// number).
    T GetDecibelValue(T position) const
    {
        const double p = double(position);
        if (!(p > 0.0))
            return -std::numeric_limits<T>::infinity();
        if (p >= midpoint_)
            return T((p - midpoint_) * Slope());
        return T(LogScale() * std::log(p / midpoint_));
    }

    /// The position of a level; 0 for minus infinity (and for a level that is not a number).
    T GetNormalizedValue(T decibels) const
    {
        const double db = double(decibels);
        if (std::isnan(db) || db == -std::numeric_limits<double>::infinity())
            return T(0);
        if (db >= 0.0)
            return T(midpoint_ + db / Slope());
        return T(midpoint_ * std::exp(db / LogScale()));
    }

private:
    // dB per unit of position above the midpoint.
    double Slope() const { return range_ / (1.0 - midpoint_); }
    // Makes the logarithmic part meet the linear one with the same slope.
    double LogScale() const { return midpoint_ * Slope(); }

    double midpoint_;
    double range_;
};

} // namespace zvcore::utility
