#pragma once
// A measurement run over the channels of a range without changing them.

#include <cstdint>
#include <memory>
#include <string>

namespace dsp {

/// Driven by the back end's scan operation on one worker: Initialize, Process the range in
/// chunks in order, then Finish. The result is read by whoever made the scan, on the main thread
/// after it ended.
class DSPAnalyzer {
public:
    virtual ~DSPAnalyzer();

    /// The name it is registered under.
    virtual std::string GetName() const = 0;
    /// Starts a scan of `channelCount` channels at `sampleRate`; false when it cannot measure that.
    virtual bool Initialize(int channelCount, int sampleRate) = 0;
    /// Adds `count` samples of every channel (channel c at channels[c]); false on a failure.
    virtual bool Process(const float* const* channels, int64_t count) = 0;
    /// Ends the scan; false when there is no usable result.
    virtual bool Finish() = 0;
};

} // namespace dsp
