#pragma once
// The threads render pieces run on: one per core the process may use, apart from the queue's
// workers (which run the operations themselves and so would wait on their own pieces), made when
// first needed.

#include "zvaudiodsp/ParallelFor.h"

namespace hbe::detail {

/// Runs pieces on the compute pool, the calling thread taking part.
const dsp::ParallelFor& ComputeParallelFor();
/// Threads that run pieces at once (the pool's and the caller).
unsigned ComputeThreadCount();
/// The cores the process may run on.
unsigned UsableCoreCount();

} // namespace hbe::detail
