#pragma once
// A test double of the heap: the test program's operator new can be told to fail once, after a
// given number of allocations, so tests can show what code does when memory runs out.

namespace hvtest {

/// Arms the next failure: `allowed` allocations succeed, the one after throws std::bad_alloc.
void FailAllocationAfter(int allowed);
/// Disarms; true when the armed failure happened.
bool StopFailingAllocations();

} // namespace hvtest
