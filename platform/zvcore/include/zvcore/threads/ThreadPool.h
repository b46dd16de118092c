#pragma once
// A small pool of worker threads and the executors that run on it.

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "zvcore/threads/AsyncExecutor.h"

namespace zvcore::threads {

/// Workers that share one queue. Work reaches them through executors: each executor runs its calls
/// one at a time in order, on whichever worker is free, and many executors share the workers.
/// Delays are real time (the steady clock). Destroying the pool drops the calls that have not
/// started, lets running ones finish and joins the workers; executors outliving it accept nothing.
class ThreadPool {
public:
    explicit ThreadPool(unsigned int threadCount, std::string name = "pool");
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    unsigned int ThreadCount() const;

    /// A new serial executor on this pool. Dropping its last reference (or Shutdown) withdraws the
    /// calls it has not started; a call already running finishes.
    boost::shared_ptr<AsyncExecutor> CreateExecutor();

    /// The pool for work that mostly waits on files and folders.
    static ThreadPool& IOBound();

    struct Core;

private:
    std::shared_ptr<Core> core_;
};

/// A new executor on the input/output-bound pool.
boost::shared_ptr<AsyncExecutor> CreateIOBoundExecutor();

} // namespace zvcore::threads
