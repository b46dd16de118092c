/*
 * Holds a set of flags in one T; masks passed in may name several bits at once.
 */
#pragma once
// A word of bit flags.

namespace zvcore::utility {

template <typename T>
class Flags {
public:
    constexpr Flags() = default;
    constexpr explicit Flags(T bits) : bits_(bits) {}

    constexpr T Get() const { return bits_; }
    constexpr void Set(T bits) { bits_ = bits; }
    constexpr void Add(T bits) { bits_ |= bits; }
    // For a T narrower than int, ~ yields an int, hence the cast back.
    constexpr void Remove(T bits) { bits_ &= static_cast<T>(~bits); }
    // With 5 stored, Has(3) is false but HasAny(3) true; for a zero mask, Has is true and HasAny
    // false.
    constexpr bool Has(T bits) const { return (bits_ & bits) == bits; }
    constexpr bool HasAny(T bits) const { return (bits_ & bits) != 0; }
    constexpr void Clear() { bits_ = T{}; }

    constexpr Flags& operator|=(T bits) { Add(bits); return *this; }
    friend constexpr bool operator==(const Flags&, const Flags&) = default;

private:
    T bits_{};
};

} // namespace zvcore::utility
