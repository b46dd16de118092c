/*
 * Each reader passes its default to the database as text, so a missing entry takes the same path
 * as a stored one.
 */
#include "Diagnostics/DebugDatabaseFlag.h"

#include <cinttypes>
#include <cstdio>

#include <charconv>

#include "zvcore/debug/DebugDatabase.h"

namespace app {

bool GetDebugDatabaseFlag(const zvcore::debug::DebugDatabase& database, const std::string& name, bool defaultValue)
{
    return database.GetValue(name, defaultValue ? "true" : "false") == "true";
}

zvcore::UTF16String GetDebugDatabaseText(const zvcore::debug::DebugDatabase& database, const std::string& name,
                                         const zvcore::UTF16String& defaultValue)
{
    return zvcore::UTF8to16(database.GetValue(name, zvcore::UTF16to8(defaultValue)));
}

int64_t ReadDebugInt64(const zvcore::debug::DebugDatabase& database, const std::string& name, int64_t defaultValue)
{
    // The longest value, -9223372036854775808, takes 20 characters plus the terminator, so 32
    // always suffice.
    char text[32];
    std::snprintf(text, sizeof text, "%" PRId64, defaultValue);
    const std::string value = database.GetValue(name, text);
    int64_t parsed = 0;
    const char* const end = value.data() + value.size();
    const auto [at, error] = std::from_chars(value.data(), end, parsed, 10);
    // Parsing must consume the whole text: "12x" stops at the x and "0x10" after the 0, so both
    // give the default, as do leading blanks or a plus sign.
    if (value.empty() || error != std::errc() || at != end)
        return defaultValue;
    return parsed;
}

} // namespace app
