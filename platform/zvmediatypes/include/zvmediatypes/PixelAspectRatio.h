#pragma once
// The shape of one pixel of a picture: its width over its height (1:1 for square pixels, 8:9 for
// the narrow pixels of some broadcast formats). A plain value; headers that give none, or give a
// ratio that is not positive, stand for square pixels.

#include <cstdint>

namespace zvmediatypes {

class PixelAspectRatio {
public:
    /// Square pixels.
    constexpr PixelAspectRatio() = default;
    /// A numerator or denominator below 1 gives square pixels. The ratio is kept as given.
    constexpr PixelAspectRatio(int32_t numerator, int32_t denominator)
    {
        if (numerator > 0 && denominator > 0) {
            numerator_ = numerator;
            denominator_ = denominator;
        }
    }

    constexpr int32_t GetNumerator() const { return numerator_; }
    constexpr int32_t GetDenominator() const { return denominator_; }
    constexpr double ToDouble() const { return double(numerator_) / double(denominator_); }

    friend constexpr bool operator==(const PixelAspectRatio&, const PixelAspectRatio&) = default;

private:
    int32_t numerator_ = 1;
    int32_t denominator_ = 1;
};

} // namespace zvmediatypes
