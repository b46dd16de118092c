#include "render/ComputePool.h"

#include <algorithm>
#include <thread>

#include <sched.h>

#include "AudioFileRegion.h"
#include "zvcore/threads/ThreadPool.h"

namespace hbe::detail {

namespace {

zvcore::threads::ThreadPool& Pool()
{
    static zvcore::threads::ThreadPool pool(UsableCoreCount(), "hbe-compute");
    return pool;
}

} // namespace

unsigned UsableCoreCount()
{
    // The cores this process may run on (a process pinned to a few gets that many), not all of
    // the machine's: more threads than cores only take turns.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return unsigned(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

const dsp::ParallelFor& ComputeParallelFor()
{
    // The pieces read as the reader that runs them, whichever thread takes them.
    static const dsp::ParallelFor parallelFor = [inner = dsp::MakeParallelFor(Pool())](
                                                    size_t count, const std::function<void(size_t)>& body) {
        const uint64_t reader = CacheReader::Current();
        inner(count, [&body, reader](size_t i) {
            CacheReader::Scope scope(reader);
            body(i);
        });
    };
    return parallelFor;
}

zvcore::threads::AsyncExecutorPtr CreateComputeExecutor() { return Pool().CreateExecutor(); }

unsigned ComputeThreadCount() { return Pool().ThreadCount() + 1; }

} // namespace hbe::detail
