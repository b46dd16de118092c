/*
 * Holds two process-wide performance settings in atomics, so that any thread may read or write
 * either one without a lock; the sequence renderer's block size is a fixed 65536.
 */
#include "hbe/PerfSettings.h"

#include <atomic>

namespace hbe::perf {

namespace {
std::atomic<bool> processEffectsWhenBypassed{false};
std::atomic<unsigned> mixerThreads{0};
} // namespace

bool GetShouldProcessEffectsWhenBypassed() { return processEffectsWhenBypassed.load(); }

void SetShouldProcessEffectsWhenBypassed(bool process) { processEffectsWhenBypassed.store(process); }

unsigned GetMixerThreadCount() { return mixerThreads.load(); }

void SetMixerThreadCount(unsigned threads) { mixerThreads.store(threads); }

int GetSequenceRendererBlockSize() { return 65536; }

} // namespace hbe::perf
