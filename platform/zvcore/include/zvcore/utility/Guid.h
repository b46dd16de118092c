#pragma once
// 128-bit identifiers. Text form: 36 characters "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case
// hexadecimal; parsing also accepts upper case and one pair of surrounding braces.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "zvcore/UTF16String.h"

namespace zvcore::utility {

class Guid {
public:
    /// The nil identifier (all zero).
    Guid() = default;
    explicit Guid(const std::array<uint8_t, 16>& bytes) : bytes_(bytes) {}

    /// A new random (version 4) identifier.
    static Guid Create();
    /// Parses the text form; false (and `out` unchanged) for anything else.
    static bool StringToGUID(std::u16string_view text, Guid& out);
    static bool StringToGUID(std::string_view text, Guid& out);
    /// Parses the text form; throws std::invalid_argument for anything else.
    static Guid FromString(std::string_view text);

    UTF16String AsString() const;
    std::string AsStdString() const;
    /// The text form, zero-terminated, in a buffer of its own: no allocation, for callers that
    /// pass the text on at once.
    std::array<char16_t, 37> AsText() const;
    bool IsNil() const;
    const std::array<uint8_t, 16>& Bytes() const { return bytes_; }
    size_t Hash() const;

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;

private:
    std::array<uint8_t, 16> bytes_{};
};

/// Builds an identifier from 16 bytes in order (the first byte is the first two hex digits).
Guid GuidFromBytes(const uint8_t* bytes16);

} // namespace zvcore::utility

template <>
struct std::hash<zvcore::utility::Guid> {
    size_t operator()(const zvcore::utility::Guid& g) const noexcept { return g.Hash(); }
};
