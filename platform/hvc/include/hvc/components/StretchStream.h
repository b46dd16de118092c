#pragma once
// The stretch as a stream: what a mixer plays of a clip stretched in real time. Output is made
// block by block, front to back, pulling input as the stretcher needs it; nothing is studied
// ahead, so it can start anywhere in the audio. The settings (ratio, type, pitch, quality,
// formants, transients, window) are a Stretch component's; varispeed changes the pitch with the
// length, as the offline form does.
//
// Aligned: output sample k is the stretch of input sample k / ratio. The stretcher's own delay is
// taken up by a lead-in of input given before the start (the audio just before it, or silence)
// and by output dropped at the start.
//
// No allocation and no thread after construction: one instance is used by one thread at a time,
// so the same input gives the same output bits.

#include <cstdint>
#include <memory>

namespace hvc::components {

class Stretch;

class StretchStream {
public:
    /// Where the input comes from: the next `count` samples of every channel, in order.
    class Source {
    public:
        virtual ~Source() = default;
        virtual void Read(float* const* channels, int64_t count) = 0;
    };

    /// A stream of `channelCount` channels at `sampleRate` rendering blocks of at most
    /// `maxBlock` samples. IsValid is false for settings or a format it cannot take.
    StretchStream(const Stretch& settings, int sampleRate, int channelCount, int64_t maxBlock);
    ~StretchStream();
    StretchStream(const StretchStream&) = delete;
    StretchStream& operator=(const StretchStream&) = delete;

    bool IsValid() const;
    /// Output length over input length.
    double GetRatio() const;
    /// Input samples the source gives before the start's own sample after a Reset.
    int64_t GetLeadIn() const;

    /// Starts over: the source's next samples are the lead-in, then the input from the start.
    void Reset();
    /// The next `count` (at most maxBlock) output samples of every channel into out[c]; silence
    /// when invalid.
    void Render(float* const* out, int64_t count, Source& source);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hvc::components
