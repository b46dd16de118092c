/*
 * Defines names the scripting library shares and one process-wide flag, off at start and atomic so
 * that threads can use it without a lock.
 */
#include "zvscripting/ScriptConstants.h"

#include <atomic>

namespace zvscripting {

const char* const kApplicationPropertyName = "app";
const char* const kApplicationObjectClassName = "Application";
const char* const kGlobalComponentGroup = "global";

namespace {
std::atomic<bool> gIgnoreExclusion{false};
}

bool GetIgnoreDOMExcludeFlag() { return gIgnoreExclusion.load(); }

void SetIgnoreDOMExcludeFlag(bool ignore) { gIgnoreExclusion.store(ignore); }

} // namespace zvscripting
