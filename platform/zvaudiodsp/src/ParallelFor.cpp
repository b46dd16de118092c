/*
 * Runs numbered pieces of work either in a plain loop or spread over a thread pool. In the pooled
 * form the caller and its helpers draw indices from one shared counter until it runs out, and the
 * caller then waits for the pieces still in progress. An exception from a piece is carried back to
 * the caller.
 */
#include "zvaudiodsp/ParallelFor.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "zvcore/threads/ThreadPool.h"

namespace dsp {

namespace {

// Shared by the caller and the helpers it asked for; a helper that starts after the caller has
// returned finds nothing left to take and only drops its reference.
struct Pieces {
    std::function<void(size_t)> body;
    size_t count = 0;
    std::atomic<size_t> next{0};
    std::mutex mutex;
    std::condition_variable done;
    size_t running = 0; // pieces taken and not finished
    std::exception_ptr failure;

    // Takes pieces until none is left.
    void Work()
    {
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Testing and counting under one lock means that once the indices have run out,
                // running can only fall. The caller's wait for zero therefore cannot miss a piece.
                if (next.load() >= count)
                    return;
                ++running;
            }
            const size_t i = next.fetch_add(1);
            // Several threads can pass the test above for the same last piece: with count 3 and
            // next at 2, two of them draw 2 and 3, and the second has nothing to run but must
            // still lower running.
            if (i < count) {
                try {
                    body(i);
                } catch (...) {
                    std::lock_guard<std::mutex> lock(mutex);
                    // Only the first failure is kept, and the remaining pieces still run.
                    if (!failure)
                        failure = std::current_exception();
                }
            }
            std::lock_guard<std::mutex> lock(mutex);
            if (--running == 0 && next.load() >= count)
                done.notify_all();
        }
    }
};

} // namespace

void RunPieces(const ParallelFor& parallelFor, size_t count, const std::function<void(size_t)>& body)
{
    if (count == 0)
        return;
    if (parallelFor && count > 1) {
        parallelFor(count, body);
        return;
    }
    // Here, unlike in the pooled form, an exception skips the pieces after it.
    for (size_t i = 0; i < count; ++i)
        body(i);
}

ParallelFor MakeParallelFor(zvcore::threads::ThreadPool& pool)
{
    // The pool is held by reference and must outlive the returned function.
    return [&pool](size_t count, const std::function<void(size_t)>& body) {
        auto pieces = std::make_shared<Pieces>();
        pieces->body = body;
        pieces->count = count;
        // The caller works too, so one helper fewer than there are pieces is enough.
        const size_t helpers = std::min<size_t>(count - 1, pool.ThreadCount());
        std::vector<boost::shared_ptr<zvcore::threads::AsyncExecutor>> executors;
        for (size_t h = 0; h < helpers; ++h) {
            auto executor = pool.CreateExecutor();
            if (executor && executor->CallAsync([pieces] { pieces->Work(); }))
                executors.push_back(executor);
        }
        pieces->Work();
        std::unique_lock<std::mutex> lock(pieces->mutex);
        pieces->done.wait(lock, [&] { return pieces->running == 0; });
        const std::exception_ptr failure = pieces->failure;
        lock.unlock();
        executors.clear(); // withdraws helpers that never started
        if (failure)
            std::rethrow_exception(failure);
    };
}

} // namespace dsp
