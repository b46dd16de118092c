#pragma once
// The text forms of settings values: what a settings file stores under each type name, and how
// it is read back. Numbers are ASCII decimal; compound values join their fields with ";" and no
// blanks, and when read, empty fields are skipped (";;" acts as one separator, a leading or
// trailing ";" is ignored), too few fields fail and extra fields are ignored. Every read returns
// false, leaving the output untouched, when the text does not hold the value; a "bool" read never
// fails.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zvcore/UTF16String.h"
#include "zvmediatypes/utility/BeatInfo.h"

namespace app::settingsvalue {

inline constexpr char16_t kTypeInt16[] = u"int16";
inline constexpr char16_t kTypeUInt16[] = u"uint16";
inline constexpr char16_t kTypeInt32[] = u"int32";
inline constexpr char16_t kTypeUInt32[] = u"uint32";
inline constexpr char16_t kTypeInt64[] = u"int64";
inline constexpr char16_t kTypeFloat[] = u"float";
inline constexpr char16_t kTypeDouble[] = u"double";
inline constexpr char16_t kTypeBool[] = u"bool";
inline constexpr char16_t kTypeString[] = u"string";
inline constexpr char16_t kTypePoint32[] = u"Point32";
inline constexpr char16_t kTypeColorRGBA[] = u"ColorRGBA";
inline constexpr char16_t kTypeBeatInfo[] = u"BeatInfo";
inline constexpr char16_t kTypeTimecodeFormat[] = u"TimecodeFormat";
inline constexpr char16_t kTypeAudioChannelLayout[] = u"AudioChannelLayout";

using UTF8Bytes = std::basic_string<unsigned char>;

// Single values. Integers are read through a 32-bit parse ("int16", "uint16", "int32",
// "TimecodeFormat") or a 64-bit parse ("uint32", "int64") and narrowed. Floating values are
// written with up to 15 significant digits that read back to the same value ("nan", "inf").
zvcore::UTF16String ToText(short value);
zvcore::UTF16String ToText(unsigned short value);
zvcore::UTF16String ToText(int value);
zvcore::UTF16String ToText(unsigned value);
zvcore::UTF16String ToText(long long value);
zvcore::UTF16String ToText(float value);
zvcore::UTF16String ToText(double value);
/// "true" or "false".
zvcore::UTF16String ToText(bool value);
/// UTF-8 text as UTF-16; invalid sequences become U+FFFD.
zvcore::UTF16String ToText(const UTF8Bytes& value);

bool FromText(const zvcore::UTF16String& text, short& value);
bool FromText(const zvcore::UTF16String& text, unsigned short& value);
bool FromText(const zvcore::UTF16String& text, int& value);
bool FromText(const zvcore::UTF16String& text, unsigned& value);
bool FromText(const zvcore::UTF16String& text, long long& value);
bool FromText(const zvcore::UTF16String& text, float& value);
bool FromText(const zvcore::UTF16String& text, double& value);
/// True exactly for "true" in any ASCII case; always succeeds.
bool FromText(const zvcore::UTF16String& text, bool& value);
bool FromText(const zvcore::UTF16String& text, UTF8Bytes& value);

/// The non-empty ";"-separated fields of a compound text.
std::vector<zvcore::UTF16String> SplitFields(const zvcore::UTF16String& text);

/// "Point32": x;y.
zvcore::UTF16String PointToText(int x, int y);
bool PointFromText(const zvcore::UTF16String& text, int& x, int& y);

/// "ColorRGBA": red;green;blue;alpha, each as "float".
zvcore::UTF16String ColorToText(const std::array<float, 4>& rgba);
bool ColorFromText(const zvcore::UTF16String& text, std::array<float, 4>& rgba);

/// "BeatInfo": the five fields in their order, the counts as "int32" and the two doubles as
/// "double".
zvcore::UTF16String BeatInfoToText(const zvmediatypes::utility::BeatInfo& beat);
bool BeatInfoFromText(const zvcore::UTF16String& text, zvmediatypes::utility::BeatInfo& beat);

/// "AudioChannelLayout": each description's 32-bit value as "uint32"; empty text for none.
zvcore::UTF16String ChannelLayoutToText(const std::vector<uint32_t>& descriptions);
bool ChannelLayoutFromText(const zvcore::UTF16String& text, std::vector<uint32_t>& descriptions);

} // namespace app::settingsvalue
