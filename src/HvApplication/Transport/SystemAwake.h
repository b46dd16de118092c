#pragma once
// Keeping the system and the display awake. This platform has no such request: the value asked
// is kept (and traced on "HvLog.Transport") so that callers and tests can see what was asked.

#include <cstdint>

namespace app {

constexpr uint32_t kExecutionState_Continuous = 0x80000000u;
constexpr uint32_t kExecutionState_SystemRequired = 0x00000001u;
constexpr uint32_t kExecutionState_DisplayRequired = 0x00000002u;
constexpr uint32_t kExecutionState_AwayModeRequired = 0x00000040u;

/// Records the request; returns the one before it.
uint32_t SetThreadExecutionState(uint32_t flags);
/// The last request; kExecutionState_Continuous (nothing kept awake) until one is made.
uint32_t GetThreadExecutionState();

} // namespace app
