#include "Diagnostics/DebugDatabaseFlag.h"

#include "zvcore/debug/DebugDatabase.h"

namespace app {

bool GetDebugDatabaseFlag(const zvcore::debug::DebugDatabase& database, const std::string& name, bool defaultValue)
{
    return database.GetValue(name, defaultValue ? "true" : "false") == "true";
}

} // namespace app
