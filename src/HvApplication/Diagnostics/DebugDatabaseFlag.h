#pragma once
// The readers of developer switches kept in the foundation's debug database, shared by every area
// that has one (the waveform display's peak rescans, the encoder export's session format, the
// largest WAVE file the simple exporter writes, ...).

#include <cstdint>
#include <string>

#include "zvcore/UTF16String.h"

namespace zvcore::debug {
class DebugDatabase;
}

namespace app {

/// Whether the database's entry for `name` is exactly "true" (same bytes: "True" and "1" are
/// off). A name without an entry reads as `defaultValue`.
bool GetDebugDatabaseFlag(const zvcore::debug::DebugDatabase& database, const std::string& name, bool defaultValue);

/// The database's entry for `name` as text (UTF-8 in the database); a name without an entry reads
/// as `defaultValue`.
zvcore::UTF16String GetDebugDatabaseText(const zvcore::debug::DebugDatabase& database, const std::string& name,
                                         const zvcore::UTF16String& defaultValue);

/// The database's entry for `name` as a base-10 signed 64-bit integer. A name without an entry,
/// and text that is not such an integer as a whole (or does not fit 64 bits), read as
/// `defaultValue`.
int64_t ReadDebugInt64(const zvcore::debug::DebugDatabase& database, const std::string& name, int64_t defaultValue);

} // namespace app
