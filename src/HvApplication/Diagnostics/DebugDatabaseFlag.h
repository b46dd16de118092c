#pragma once
// The reader of on/off switches kept in the foundation's debug database, shared by every area that
// has one (the waveform display's peak rescans, the encoder export's session format, ...).

#include <string>

namespace zvcore::debug {
class DebugDatabase;
}

namespace app {

/// Whether the database's entry for `name` is exactly "true" (same bytes: "True" and "1" are
/// off). A name without an entry reads as `defaultValue`.
bool GetDebugDatabaseFlag(const zvcore::debug::DebugDatabase& database, const std::string& name, bool defaultValue);

} // namespace app
