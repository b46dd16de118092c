#include "render/ComputePool.h"

#include <algorithm>
#include <thread>

#include "zvcore/threads/ThreadPool.h"

namespace hbe::detail {

namespace {

unsigned CoreCount() { return std::max(1u, std::thread::hardware_concurrency()); }

zvcore::threads::ThreadPool& Pool()
{
    static zvcore::threads::ThreadPool pool(CoreCount(), "hbe-compute");
    return pool;
}

} // namespace

const dsp::ParallelFor& ComputeParallelFor()
{
    static const dsp::ParallelFor parallelFor = dsp::MakeParallelFor(Pool());
    return parallelFor;
}

unsigned ComputeThreadCount() { return Pool().ThreadCount() + 1; }

} // namespace hbe::detail
