#pragma once
// The fifteen value types a settings store reads and writes, each stored as text under its type
// name: short "int16", unsigned short "uint16", int "int32", unsigned "uint32", long long "int64",
// float "float", double "double", bool "bool", UTF-16 and UTF-8 strings "string",
// zvcore::geom::PointT<int> "Point32", zvui::paint::ColorRGBA "ColorRGBA",
// zvmediatypes::utility::BeatInfo "BeatInfo", zvmediatypes::utility::TimecodeFormat
// "TimecodeFormat" and a vector of zvmediatypes::AudioChannelDescription "AudioChannelLayout".
// Only declarations: callers include the headers of the types they use.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "zvcore/UTF16String.h"

namespace zvcore::geom {
template <typename T>
struct PointT;
}
namespace zvmediatypes {
enum AudioChannelDescription : std::uint32_t;
}
namespace zvmediatypes::utility {
struct BeatInfo;
enum TimecodeFormat : std::int32_t;
} // namespace zvmediatypes::utility
namespace zvui::paint {
struct ColorRGBA;
}

namespace app {

/// The 8-bit (UTF-8) string value type.
using SettingsUTF8String = std::basic_string<unsigned char>;
/// The channel layout value type.
using SettingsChannelLayout = std::vector<zvmediatypes::AudioChannelDescription>;

template <typename T>
concept SettingsValueType =
    std::is_same_v<T, short> || std::is_same_v<T, unsigned short> || std::is_same_v<T, int> ||
    std::is_same_v<T, unsigned int> || std::is_same_v<T, long long> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, bool> || std::is_same_v<T, zvcore::UTF16String> ||
    std::is_same_v<T, SettingsUTF8String> || std::is_same_v<T, zvcore::geom::PointT<int>> ||
    std::is_same_v<T, zvui::paint::ColorRGBA> || std::is_same_v<T, zvmediatypes::utility::BeatInfo> ||
    std::is_same_v<T, zvmediatypes::utility::TimecodeFormat> || std::is_same_v<T, SettingsChannelLayout>;

} // namespace app
