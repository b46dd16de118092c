#pragma once
// Bytes carried as text where only text fits (a property list's 8-bit string value): Base64, the
// same form the property lists use for their own data values.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zvcore::utility {

/// `text` becomes the Base64 form of the `size` bytes at `data` (empty for none). False, leaving
/// `text` as it was, for a null `data` with a size.
bool EncodeBinaryDataToUTF8String(const std::uint8_t* data, size_t size, std::string& text);
/// `data` becomes the bytes `text` encodes. False, leaving `data` as it was, for text that is not
/// whole Base64 (a character outside the alphabet, a group cut short, data after the padding).
bool DecodeBinaryDataFromUTF8String(const std::string& text, std::vector<std::uint8_t>& data);

} // namespace zvcore::utility
