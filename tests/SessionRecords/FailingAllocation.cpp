/*
 * Puts the program's global operator new and delete on malloc and free, with one atomic countdown
 * in front of malloc. A test arms the countdown, runs the code in question and then disarms it,
 * which also tells whether the failure struck. The countdown is shared by all threads, so an
 * allocation on any thread uses it up.
 */
#include "FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Allocations left before the failing one; -1 when disarmed. -2 after the failure happened.
std::atomic<int> gAllowed{-1};

void* Allocate(std::size_t size)
{
    int allowed = gAllowed.load(std::memory_order_relaxed);
    while (allowed >= 0) {
        // With 2 allowed the counter goes 2, 1, 0, -2: two allocations pass, the third throws. A
        // failed exchange reloads `allowed`, so the loop tries again.
        if (gAllowed.compare_exchange_weak(allowed, allowed == 0 ? -2 : allowed - 1)) {
            if (allowed == 0)
                throw std::bad_alloc();
            break;
        }
    }
    // malloc(0) may return null, which would pass for exhausted memory.
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
} // namespace

namespace hvtest {
void FailAllocationAfter(int allowed) { gAllowed.store(allowed); }
bool StopFailingAllocations() { return gAllowed.exchange(-1) == -2; }
} // namespace hvtest

// Every form of the allocation functions, so that each delete meets the allocator of its new.
void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
