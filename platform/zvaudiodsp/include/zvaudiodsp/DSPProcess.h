#pragma once
// A processor that renders the channels of a range into new audio of the same length.

#include <cstdint>
#include <string>

namespace dsp {

/// Driven by the back end's processor operation on one worker: Initialize, Process the range in
/// chunks in order, then Finish. Every input sample yields one output sample; a processor that
/// looks ahead holds samples back and gives them out in later calls or in Finish.
class DSPProcess {
public:
    virtual ~DSPProcess();

    virtual std::string GetName() const = 0;
    virtual bool Initialize(int channelCount, int sampleRate) = 0;
    /// Reads `count` samples of every channel and writes as many as are ready to `output`
    /// (room for `count` per channel); returns how many, or -1 on a failure.
    virtual int64_t Process(const float* const* input, int64_t count, float* const* output) = 0;
    /// Writes the samples still held back (at most `capacity` per channel); returns how many,
    /// or -1 on a failure. Called until it returns 0.
    virtual int64_t Finish(float* const* output, int64_t capacity) = 0;
};

} // namespace dsp
