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
/// True on the main thread. When no thread has registered, the calling thread claims the role.
bool CurrentThreadIsMainThread();
/// True only on the thread registered as the main thread; never claims the role, so a worker that
/// asks before any registration is simply not the main thread. For code that runs on workers.
bool CurrentThreadIsRegisteredMainThread();
/// The main thread's identifier; 0 while none is registered.
uint64_t MainThreadID();

/// Reports (through the assertion reporter) when not called on the main thread; returns whether
/// the caller is on it.
bool AssertMainThread(const char* file, int line, const char* function);

} // namespace zvcore::threads

/// Use as `if (!HV_ASSERT_MAIN_THREAD()) return false;`.
#define HV_ASSERT_MAIN_THREAD() ::zvcore::threads::AssertMainThread(__FILE__, __LINE__, __func__)
