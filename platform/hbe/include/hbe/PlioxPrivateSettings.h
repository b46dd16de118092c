#pragma once
// A handler's own settings for one file, kept with the file's specifier and crash-recovery record
// as text: one "Key=Value" line per setting, keys in ascending order.
//
// The text comes from outside (specifiers, recovery records), so it is read strictly: a line that
// is not "Key=Value", a key the handler does not know, a value out of its range or a key given
// twice makes the whole text unreadable, and the settings are then the handler's defaults. That is
// never an error.
//
// Keys: the container handlers (MF, ImportBridge) know "AudioStream", the index of the file's
// stream whose audio is read (a number from 0; absent: the file's default audio stream).
//
// The writers' settings are kept in the writers' own form, "Key:0:Value;" per setting (as
// "LargeFileSupport:0:1;"): Wave "LargeFileSupport" (0 or 1: RF64 beyond 4 GB allowed), Mp3
// "BitRate" (8 to 320 kbit/s, constant; 32 and up at the rates of MPEG-1) and "Quality" (0 to 100, a variable rate), LSF "Quality"
// (0 to 100, Ogg Vorbis), MF "BitRate" (16 to 512 kbit/s, M4A). Text holding only writers'
// settings is given back in that form. The other natives have no settings.

#include <map>
#include <string>

#include "hbe/PlioxHost.h"

namespace hbe {

class PlioxPrivateSettings {
public:
    PlioxPrivateSettings() = default;
    explicit PlioxPrivateSettings(const PlioxHandlerID& handler) : handler_(handler) {}

    const PlioxHandlerID& GetHandlerID() const { return handler_; }
    zvcore::UTF16String GetSerialized() const;
    /// Loads the text; false (and the defaults) when it cannot be read. An empty text is the
    /// defaults and reads fine.
    bool SetSerialized(const zvcore::UTF16String& text);

    /// The value of a key; false when it is at its default.
    bool GetValue(const std::string& key, int64_t& value) const;
    /// Sets a key the handler knows to a value in its range; false otherwise (nothing changes).
    bool SetValue(const std::string& key, int64_t value);

    friend bool operator==(const PlioxPrivateSettings&, const PlioxPrivateSettings&) = default;

private:
    PlioxHandlerID handler_;
    std::map<std::string, int64_t> values_;
};

} // namespace hbe
