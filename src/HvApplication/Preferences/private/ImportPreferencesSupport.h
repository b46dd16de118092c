#pragma once
// What every migration step shares: reading old values from the parsed old file, writing new ones
// into the application settings, and the import log's line forms.

#include <cstdint>

#include "Preferences/ApplicationSettings.h"
#include "zvcore/UTF16String.h"

namespace zvcore {
class UTF16OutputStream;
}

namespace app {

class Serializer;

namespace importprefs {

using zvcore::UTF16String;

/// Reads old values. A missing section or key, or a key stored with another type, gives false and
/// leaves the outputs alone; `text` receives the value text as the old file holds it.
class OldValues {
public:
    explicit OldValues(Serializer& serializer) : mSerializer(serializer) {}

    bool String(const UTF16String& section, const UTF16String& key, UTF16String& text) const;
    /// "true" in any letter case is true; every other text is false.
    bool Bool(const UTF16String& section, const UTF16String& key, bool& value, UTF16String& text) const;
    bool Int32(const UTF16String& section, const UTF16String& key, int32_t& value, UTF16String& text) const;
    /// Parsed as a 64-bit number of which the low 32 bits count.
    bool UInt32(const UTF16String& section, const UTF16String& key, uint32_t& value, UTF16String& text) const;
    bool Double(const UTF16String& section, const UTF16String& key, double& value, UTF16String& text) const;

private:
    bool Read(const UTF16String& section, const UTF16String& key, const char16_t* type, UTF16String& text) const;

    Serializer& mSerializer;
};

/// "true" in any letter case is true; every other text is false.
bool StringToBool(const UTF16String& text);

/// Numbers as the log shows them: integers in decimal, floating values with six significant digits.
UTF16String LogNumber(double value);
UTF16String LogNumber(int64_t value);
inline UTF16String LogNumber(int32_t value) { return LogNumber(static_cast<int64_t>(value)); }
inline UTF16String LogNumber(uint32_t value) { return LogNumber(static_cast<int64_t>(value)); }
inline UTF16String LogNumber(float value) { return LogNumber(static_cast<double>(value)); }
inline UTF16String LogWords(bool value) { return value ? u"true" : u"false"; }

/// Writes one line, CR LF and a flush; nothing when `log` is null.
void LogLine(zvcore::UTF16OutputStream* log, const UTF16String& line);
/// "Imported <old section> <old key> (<old text>) -> <new section> <new key> (<new value>)".
void LogImported(zvcore::UTF16OutputStream* log, const UTF16String& oldSection, const UTF16String& oldKey,
                 const UTF16String& oldText, const UTF16String& newSection, const UTF16String& newKey,
                 const UTF16String& newValue);

/// Writes into the application settings file with the importer as sender.
template <SettingsValueType T>
bool WriteNew(const UTF16String& section, const UTF16String& key, const T& value, void* sender,
              ApplicationSettings::SettingsFileSpecifier file = ApplicationSettings::ApplicationSettingsFile)
{
    return ApplicationSettings::Get().SetValue<T>(section, key, value, sender, file);
}

} // namespace importprefs
} // namespace app
