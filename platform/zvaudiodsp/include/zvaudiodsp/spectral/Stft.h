#pragma once
// The short-time Fourier engine under every spectral edit. Frames of StftFrameSize samples advance
// by a quarter frame; square-root Hann windows on analysis and synthesis sum to one over the
// overlap, so a frame left as it is gives its input back and an edit changes only what it touches.
//
// A render covers one range of several channels. Its frames lie on a grid fixed by the range's
// start, so the result does not depend on how the work is cut: each channel's frames are split
// into pieces of consecutive frames whose inputs overlap by one frame less a hop; the pieces of a
// round run at once (channels and time segments alike), and while the next round is computed
// their overlapping ends are summed and the finished samples go to the sink in order. Memory
// depends on the frame size and the round, never on the length of the range.

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>

#include "zvaudiodsp/ParallelFor.h"

namespace dsp::spectral {

/// The frame size at `sampleRate`: 2048 at 44.1 and 48 kHz, doubled or halved with every
/// doubling or halving of the rate (the nearest power of two), between 256 and 16384; 0 for a
/// rate that is not positive.
int StftFrameSize(int sampleRate);
/// The hop of the frames: a quarter of the frame.
constexpr int StftHop(int frameSize) { return frameSize / 4; }

struct StftPieceRunner;

/// One frame as an edit sees it. Its bins are computed when first asked for; a frame whose bins
/// an edit never asks for passes unchanged and costs no transform.
class Frame {
public:
    int Channel() const { return channel_; }
    /// Sample position of the frame's first sample and of its centre (frame start + size / 2).
    int64_t Start() const { return start_; }
    int64_t Centre() const { return start_ + size_ / 2; }
    int Size() const { return size_; }
    int BinCount() const { return size_ / 2 + 1; }
    int SampleRate() const { return sampleRate_; }
    /// The centre frequency of bin k in Hz.
    double BinHz(int k) const { return double(k) * sampleRate_ / size_; }

    /// The frame's spectrum (BinCount() values), to be changed in place.
    std::complex<float>* Bins();
    bool HasBins() const { return transformed_; }
    /// BinCount() floats the edit may use as it likes (gains, say); their contents are undefined.
    float* Scratch() { return scratch_; }

private:
    friend struct StftPieceRunner;
    Frame() = default;
    int channel_ = 0;
    int64_t start_ = 0;
    int size_ = 0;
    int sampleRate_ = 0;
    bool transformed_ = false;
    const float* input_ = nullptr;
    float* scratch_ = nullptr;
    StftPieceRunner* runner_ = nullptr;
};

/// Edits one frame. Called for every frame of the render, from several threads at once, each
/// call with its own frame: it must not keep state between calls.
using FrameEdit = std::function<void(Frame& frame)>;

/// A gain per cell: fills gains[k] for the bins of the frame of `channel` centred on `centre` and
/// returns true, or returns false when every gain is 1 (the frame passes unchanged).
using CellGains = std::function<bool(int channel, int64_t centre, float* gains, int binCount)>;
/// The edit that multiplies every bin by its gain.
FrameEdit GainEdit(CellGains gains);

/// Reads `count` samples of `channel` from `position` into `out`; false on a read failure.
/// Asked only for samples inside [0, sourceLength); called from several threads at once.
using SourceReader = std::function<bool(int channel, int64_t position, int64_t count, float* out)>;
/// Receives `count` rendered samples of `channel` from `position`; false stops the render. Called
/// on any thread while the next samples are computed, never twice at once, in ascending
/// positions per channel, each sample once.
using RenderSink = std::function<bool(int channel, int64_t position, int64_t count, const float* samples)>;

struct StftSettings {
    int sampleRate = 48000;
    int channelCount = 1;
    /// The range rendered; the sink receives exactly its samples.
    int64_t start = 0;
    int64_t length = 0;
    /// The source the reader gives, [0, sourceLength); frames reaching past it read silence.
    int64_t sourceLength = 0;
};

/// Renders the range through `edit`. The control's parallel-for runs the pieces, its cancel flag
/// is polled between them and its progress told after every round. False for bad settings (no
/// channel, a rate or length out of range), when cancelled, or when the reader or the sink fails;
/// the sink may then have received part of the range.
bool RenderStft(const StftSettings& settings, const FrameEdit& edit, const SourceReader& reader,
                const RenderSink& sink, const ScanControl& control = {});

/// One channel rendered through `edit` as its samples arrive, on the frames RenderStft lays for a
/// range starting at `first`: a stream whose first processed sample is `first` gives, sample for
/// sample, what RenderStft gives for a range from there. The frames reaching before `first` read
/// the look-behind (PreRoll, silence where none was given); the output lags the input by
/// Latency() samples, so a caller that wants positions up to p feeds Latency() samples past p.
/// Without an edit the stream is an exact delay. Memory is a frame and the largest count given.
class StftStream {
public:
    StftStream(int sampleRate, int channel, FrameEdit edit, int64_t first = 0);
    ~StftStream();
    StftStream(const StftStream&) = delete;
    StftStream& operator=(const StftStream&) = delete;

    /// False for a rate StftFrameSize refuses; such a stream processes nothing.
    bool IsValid() const;
    /// The samples before `first` the first frames read: a frame less a hop.
    int LookBehind() const;
    /// Output sample j is the rendered sample of position first + j - Latency() (silence before
    /// the look-behind): a frame less one sample.
    int Latency() const;
    /// Before the first Process: the samples that precede `first`, the last LookBehind() of them
    /// used. False after Process.
    bool PreRoll(const float* samples, int64_t count);
    /// Takes `count` samples following those given before and writes `count` output samples.
    /// False, writing nothing, for an invalid stream or a negative count.
    bool Process(const float* in, float* out, int64_t count);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace dsp::spectral
