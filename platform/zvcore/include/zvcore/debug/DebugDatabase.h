#pragma once
// Named debug flags and values, as text. Values can be preset through the environment variable
// HV_DEBUG_DB ("name=value;name=value").

#include <map>
#include <mutex>
#include <string>

namespace zvcore::debug {

class DebugDatabase {
public:
    static DebugDatabase& Instance();

    /// The stored text, or `defaultValue` when the name has none.
    std::string GetValue(const std::string& name, const std::string& defaultValue) const;
    void SetValue(const std::string& name, const std::string& value);
    void RemoveValue(const std::string& name);
    /// True when the stored text (or the default) is "true".
    bool GetFlag(const std::string& name, bool defaultValue) const;

private:
    DebugDatabase();
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

} // namespace zvcore::debug
