/*
 * Turns settings values into UTF-16 text and back. Single values become plain text; compound
 * values become their fields in a fixed order, joined with semicolons by Join and taken apart
 * again by SplitFields, with each field passing through the scalar overloads. The readers report
 * failure by returning false, and the compound readers assign their output only once the fields
 * they need have been read. The text carries no field names, so the writer and reader of a type
 * must keep the same order.
 */
#include "Preferences/SettingsValueText.h"

#include <string>

#include "zvcore/utility/NumberConversion.h"

namespace app::settingsvalue {

namespace {

using zvcore::UTF16String;
using zvcore::utility::StringToNumber;

// Shared by the numeric readers below, so that fields of different types follow the same parsing
// rules.
constexpr unsigned kParseFlags = 6;

// The digits and minus sign from std::to_string are plain ASCII, so the simple widening is enough,
// and no semicolon can appear inside a field.
UTF16String Decimal(long long value) { return zvcore::AsciiToUTF16(std::to_string(value)); }

UTF16String Floating(double value) { return zvcore::utility::NumberToString(value, 1, 15, 5, 31); }

// The separator goes before each field except the first, so nothing trails: 3 and -7 give "3;-7".
// An empty list gives empty text.
UTF16String Join(const std::vector<UTF16String>& fields)
{
    UTF16String text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            text += u';';
        text += fields[i];
    }
    return text;
}

} // namespace

UTF16String ToText(short value) { return Decimal(value); }
UTF16String ToText(unsigned short value) { return Decimal(value); }
UTF16String ToText(int value) { return Decimal(value); }
// long long holds the whole unsigned range, so 4294967295 is written as that number and not as -1.
UTF16String ToText(unsigned value) { return Decimal(static_cast<long long>(value)); }
UTF16String ToText(long long value) { return Decimal(value); }
UTF16String ToText(float value) { return Floating(static_cast<double>(value)); }
UTF16String ToText(double value) { return Floating(value); }
UTF16String ToText(bool value) { return value ? u"true" : u"false"; }

UTF16String ToText(const UTF8Bytes& value)
{
    // The length is passed along because the bytes need not end in a zero.
    return zvcore::UTF8to16(std::string_view(reinterpret_cast<const char*>(value.data()), value.size()));
}

// The number is parsed into a local first, so value keeps its old content when parsing fails.
bool FromText(const UTF16String& text, short& value)
{
    int wide = 0;
    if (!StringToNumber(text, wide, kParseFlags))
        return false;
    value = static_cast<short>(wide);
    return true;
}

bool FromText(const UTF16String& text, unsigned short& value)
{
    int wide = 0;
    if (!StringToNumber(text, wide, kParseFlags))
        return false;
    value = static_cast<unsigned short>(wide);
    return true;
}

bool FromText(const UTF16String& text, int& value) { return StringToNumber(text, value, kParseFlags); }

bool FromText(const UTF16String& text, unsigned& value)
{
    // Wider than the target because the upper half of the unsigned range, such as 4294967295, does
    // not fit an int.
    long long wide = 0;
    if (!StringToNumber(text, wide, kParseFlags))
        return false;
    value = static_cast<unsigned>(wide);
    return true;
}

bool FromText(const UTF16String& text, long long& value) { return StringToNumber(text, value, kParseFlags); }
bool FromText(const UTF16String& text, float& value) { return StringToNumber(text, value, kParseFlags); }
bool FromText(const UTF16String& text, double& value) { return StringToNumber(text, value, kParseFlags); }

// This overload accepts any text: "true" in any letter case reads as true, everything else, empty
// text included, as false. A caller cannot learn from the result that the text was something else.
bool FromText(const UTF16String& text, bool& value)
{
    value = zvcore::utility::CaseInsensitive::StringEquals(text, u"true");
    return true;
}

bool FromText(const UTF16String& text, UTF8Bytes& value)
{
    const std::string utf8 = zvcore::UTF16to8(text);
    value.assign(utf8.begin(), utf8.end());
    return true;
}

// Empty fields are dropped, not returned as empty strings: "1;;2;" gives "1" and "2", and empty
// text gives no fields. Positions therefore count only the fields that hold something, so a
// missing middle value moves the later ones forward.
std::vector<UTF16String> SplitFields(const UTF16String& text)
{
    std::vector<UTF16String> fields;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u';', start);
        if (end == UTF16String::npos)
            end = text.size();
        if (end > start)
            fields.emplace_back(text, start, end - start);
        // When no separator is left, end is the text's size, so this steps one past it and ends
        // the loop.
        start = end + 1;
    }
    return fields;
}

UTF16String PointToText(int x, int y) { return Join({ToText(x), ToText(y)}); }

bool PointFromText(const UTF16String& text, int& x, int& y)
{
    const auto fields = SplitFields(text);
    int px = 0, py = 0;
    // The count is tested first, which keeps the indexing within bounds. Fields beyond the second
    // are ignored.
    if (fields.size() < 2 || !FromText(fields[0], px) || !FromText(fields[1], py))
        return false;
    x = px;
    y = py;
    return true;
}

UTF16String ColorToText(const std::array<float, 4>& rgba)
{
    return Join({ToText(rgba[0]), ToText(rgba[1]), ToText(rgba[2]), ToText(rgba[3])});
}

bool ColorFromText(const UTF16String& text, std::array<float, 4>& rgba)
{
    const auto fields = SplitFields(text);
    if (fields.size() < 4)
        return false;
    // Read into a copy, so that a bad third component does not leave rgba half changed.
    std::array<float, 4> read{};
    for (size_t i = 0; i < 4; ++i)
        if (!FromText(fields[i], read[i]))
            return false;
    rgba = read;
    return true;
}

UTF16String BeatInfoToText(const zvmediatypes::utility::BeatInfo& beat)
{
    return Join({ToText(beat.ticksPerQuarterNote), ToText(beat.tempo), ToText(beat.beatsPerBar),
                 ToText(beat.noteLength), ToText(beat.offset)});
}

bool BeatInfoFromText(const UTF16String& text, zvmediatypes::utility::BeatInfo& beat)
{
    // The order here mirrors BeatInfoToText: a field added there has to be read at the same index
    // here, and the minimum of five raised with it.
    const auto fields = SplitFields(text);
    zvmediatypes::utility::BeatInfo read;
    if (fields.size() < 5 || !FromText(fields[0], read.ticksPerQuarterNote) ||
        !FromText(fields[1], read.tempo) || !FromText(fields[2], read.beatsPerBar) ||
        !FromText(fields[3], read.noteLength) || !FromText(fields[4], read.offset))
        return false;
    beat = read;
    return true;
}

UTF16String ChannelLayoutToText(const std::vector<uint32_t>& descriptions)
{
    std::vector<UTF16String> fields;
    fields.reserve(descriptions.size());
    for (uint32_t d : descriptions)
        fields.push_back(ToText(static_cast<unsigned>(d)));
    return Join(fields);
}

// Takes any number of fields. Empty text succeeds with an empty list, which is what
// ChannelLayoutToText writes for one; a single unreadable field fails the whole text and leaves
// descriptions as it was.
bool ChannelLayoutFromText(const UTF16String& text, std::vector<uint32_t>& descriptions)
{
    std::vector<uint32_t> read;
    for (const auto& field : SplitFields(text)) {
        unsigned value = 0;
        if (!FromText(field, value))
            return false;
        read.push_back(value);
    }
    descriptions = std::move(read);
    return true;
}

} // namespace app::settingsvalue
