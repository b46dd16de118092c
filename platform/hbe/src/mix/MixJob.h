#pragma once
// What the mixing operations share: running a snapshot to its target into a sink on the
// operation's worker, with the pan law of that moment, progress, cancel, the routing warnings and
// the failures as the operations report them.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mix/MixRender.h"
#include "mix/MixSnapshot.h"

namespace hbe::detail {

/// A line on the mixer's trace channel.
void TraceMix(const std::string& line);

struct MixJobCalls {
    std::function<bool()> isCancelled;
    std::function<void(float)> progress;
    std::function<void(const zvcore::UTF16String&)> warn;
};

/// Renders [start, start + length) of the snapshot to the target into the sink. Throws
/// (FailRender) when the mix failed; the result says whether it stopped on a cancel.
MixRunResult RunMixJob(const std::shared_ptr<const MixSnapshot>& snapshot, MixTarget target, int64_t start,
                       int64_t length, MixSink& sink, const MixJobCalls& calls);

} // namespace hbe::detail
