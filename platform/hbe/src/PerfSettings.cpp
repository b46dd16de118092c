#include "hbe/PerfSettings.h"

#include <atomic>

namespace hbe::perf {

namespace {
std::atomic<bool> processEffectsWhenBypassed{false};
}

bool GetShouldProcessEffectsWhenBypassed() { return processEffectsWhenBypassed.load(); }

void SetShouldProcessEffectsWhenBypassed(bool process) { processEffectsWhenBypassed.store(process); }

} // namespace hbe::perf
