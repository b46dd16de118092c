/*
 * Holds named text settings for the whole process, read from the HV_DEBUG_DB environment variable
 * on first use and changeable afterwards under a lock.
 */
#include "zvcore/debug/DebugDatabase.h"

#include <cstdlib>

namespace zvcore::debug {

DebugDatabase& DebugDatabase::Instance()
{
    static DebugDatabase db;
    return db;
}

DebugDatabase::DebugDatabase()
{
    // The variable holds name=value items separated by semicolons. "a=1;b;c=x=y" sets a to "1" and
    // c to "x=y", since only the first '=' splits; b has no '=' and is skipped, as is an item with
    // an empty name. A repeated name keeps its last value.
    if (const char* env = std::getenv("HV_DEBUG_DB")) {
        std::string spec(env);
        size_t start = 0;
        while (start < spec.size()) {
            size_t end = spec.find(';', start);
            if (end == std::string::npos) end = spec.size();
            const std::string item = spec.substr(start, end - start);
            const size_t eq = item.find('=');
            if (eq != std::string::npos && eq > 0)
                values_[item.substr(0, eq)] = item.substr(eq + 1);
            start = end + 1;
        }
    }
}

std::string DebugDatabase::GetValue(const std::string& name, const std::string& defaultValue) const
{
    std::lock_guard lock(mutex_);
    auto it = values_.find(name);
    return it == values_.end() ? defaultValue : it->second;
}

void DebugDatabase::SetValue(const std::string& name, const std::string& value)
{
    std::lock_guard lock(mutex_);
    values_[name] = value;
}

void DebugDatabase::RemoveValue(const std::string& name)
{
    std::lock_guard lock(mutex_);
    values_.erase(name);
}

bool DebugDatabase::GetFlag(const std::string& name, bool defaultValue) const
{
    // Only the exact text "true" counts: a stored "1" or "TRUE" gives false even when the default
    // is true.
    return GetValue(name, defaultValue ? "true" : "false") == "true";
}

} // namespace zvcore::debug
