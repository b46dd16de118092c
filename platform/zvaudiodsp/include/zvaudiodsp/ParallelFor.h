#pragma once
// How the measuring code spreads independent pieces of work over threads.

#include <cstddef>
#include <functional>

namespace zvcore::threads {
class ThreadPool;
}

namespace dsp {

/// Runs `body(i)` once for every i in [0, count) and returns when all calls have returned. The
/// calls may run at once on any threads; an empty ParallelFor means "one after the other here".
using ParallelFor = std::function<void(size_t count, const std::function<void(size_t)>& body)>;

/// Runs the pieces on `pool`'s workers, the calling thread taking part, so a call made from a
/// worker of the same pool still ends even when every other worker is busy. The pool must outlive
/// every call.
ParallelFor MakeParallelFor(zvcore::threads::ThreadPool& pool);

/// Runs `count` pieces through `parallelFor`, or one after the other when it is empty.
void RunPieces(const ParallelFor& parallelFor, size_t count, const std::function<void(size_t)>& body);

/// What a long scan is told and tells while it runs. Every member may be empty.
struct ScanControl {
    ParallelFor parallelFor;
    /// Polled between chunks; true ends the scan early with a failure. Called from any thread.
    std::function<bool()> isCancelled;
    /// The share done so far, 0 to 1, rising. Called from any thread, never at once twice.
    std::function<void(double)> progress;
};

} // namespace dsp
