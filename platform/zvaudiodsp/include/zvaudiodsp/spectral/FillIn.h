#pragma once
// Filling in a click or a short gap of one channel held in a buffer, from the audio on either side
// of it in the same buffer: the sample-by-sample autoregressive interpolation of Repair.h. The
// caller's buffer holds `context` samples before the gap and as many after it; only the gap is
// rewritten.

#include <cstdint>

namespace dsp {

class CFillIn {
public:
    CFillIn() = default;

    /// The longest gap filled: a click (2.7 ms at 48 kHz), which a model fitted to a few hundred
    /// samples on either side still predicts well; it also bounds what a caller buffers around it.
    static int GetMaximumLength() { return 128; }

    /// `context`: the samples the buffer holds on each side of every gap filled (at least 1).
    /// `flags` is reserved (0). False, nothing set, for a context below 1.
    bool Init(int context, int flags);

    /// Rewrites samples [first, end) of `samples` in place from the `context` samples on either
    /// side of them (the buffer holds [first - context, end + context)). `second`, `strength`,
    /// `maximum` and `done` are reserved (null, 0.0, 100.0, null). False, the buffer unchanged,
    /// before Init, for a gap that is empty, longer than GetMaximumLength or starting before the
    /// context.
    bool FillInNow(int first, int end, float* samples, float* second, float strength, float maximum, bool* done);

private:
    int context_ = 0;
};

} // namespace dsp
