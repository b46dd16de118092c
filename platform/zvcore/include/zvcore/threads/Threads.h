#pragma once
// Basic threading services: thread identifiers, the main thread, a recursive mutex.

#include <cstdint>
#include <mutex>

namespace zvcore::threads {

using RecursiveMutex = std::recursive_mutex;
using RecursiveLock = std::lock_guard<std::recursive_mutex>;

/// A small, stable number for the calling thread (the kernel's thread id).
uint64_t GetCurrentThreadID();

/// Makes the calling thread the main thread. The first thread that calls into the foundation
/// through Initialize (or this) is the main thread until another registers.
void RegisterMainThread();
bool CurrentThreadIsMainThread();
uint64_t MainThreadID();

/// Reports (through the assertion reporter) when not called on the main thread; returns whether
/// the caller is on it.
bool AssertMainThread(const char* file, int line, const char* function);

} // namespace zvcore::threads

/// Use as `if (!HV_ASSERT_MAIN_THREAD()) return false;`.
#define HV_ASSERT_MAIN_THREAD() ::zvcore::threads::AssertMainThread(__FILE__, __LINE__, __func__)
