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
// stream whose audio is read (a number from 0; absent: the file's default audio stream). The
// other natives have no settings.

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
