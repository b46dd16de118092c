#pragma once
// The threads render pieces run on: one per core the process may use, apart from the queue's
// workers (which run the operations themselves and so would wait on their own pieces), made when
// first needed.

#include "zvaudiodsp/ParallelFor.h"
#include "zvcore/threads/AsyncExecutor.h"

namespace hbe::detail {

/// Runs pieces on the compute pool, the calling thread taking part.
const dsp::ParallelFor& ComputeParallelFor();
/// A serial executor on the compute pool, for work that fills its idle threads.
zvcore::threads::AsyncExecutorPtr CreateComputeExecutor();
/// Threads that run pieces at once (the pool's and the caller).
unsigned ComputeThreadCount();
/// The cores the process may run on.
unsigned UsableCoreCount();

} // namespace hbe::detail
