#pragma once
// Chronlog, the usage-tracking library: usage events, data groups, session information and
// anonymisation. Everything is recorded in this process only (see chronlog/Record.h); nothing is
// ever sent anywhere. Plain C entry points, safe to call from any thread.

#include <cstdint>

extern "C" {

/// The log handle handed out by the usage-logging service; opaque to Chronlog's callers.
typedef void* UTLogHandle;

/// Nonzero when usage logs are to be generated at all.
int32_t UTIsLogGeneratingRequired(void);

/// Records one event. `subcategory` and `data` may be null; `dataLength` bytes of `data` are kept.
void UTLogEvent(UTLogHandle handle, const char* category, const char* subcategory, const char* value,
                const void* data, uint32_t dataLength);

/// Opens a data group and writes its identifier (never 0) to `groupId`.
void UTNewDataGroup(UTLogHandle handle, const char* category, const char* subcategory,
                    const char* value, uint32_t* groupId, const void* data, uint32_t dataLength);

/// Adds a key/value pair to an open group; an unknown group identifier is ignored.
void UTAddToGroup(UTLogHandle handle, uint32_t groupId, const char* key, const char* value);

/// On true, `*info` names a zero-terminated text owned by the library, valid until it unloads.
/// False for a null handle or a null `info`.
bool UTGetSessionInfo(UTLogHandle handle, const char** info);

/// The size in bytes (terminator included) of the buffer UTAnonymize needs for the text; 0 for
/// a null text.
int32_t UTAnonymizeGetBufferSize(const char* text, uint32_t length);

/// Writes the anonymous form of the text (a one-way digest in hexadecimal) as zero-terminated text
/// into `buffer`. A buffer smaller than UTAnonymizeGetBufferSize asks for receives an empty text.
void UTAnonymize(const char* text, uint32_t length, int32_t bufferSize, char* buffer);

} // extern "C"
