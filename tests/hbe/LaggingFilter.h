#pragma once
// A real-time effect that only delays what it is given by a set number of samples and reports
// that as its latency: what a look-ahead or a linear-phase filter does to timing, without changing
// a sample. Compensated right, a chain of them leaves the audio exactly as it was.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterDescriptor.h"

namespace hbetest {

inline const zvaudiofilterhost::AudioFilterDescriptor& LaggingDescriptor()
{
    static const zvaudiofilterhost::AudioFilterDescriptor d(u"test.Lag", u"Lag", {}, {}, {});
    return d;
}

class LaggingFilter : public zvaudiofilterhost::AudioFilter {
public:
    explicit LaggingFilter(int lag) : AudioFilter(LaggingDescriptor()), lag_(std::max(0, lag)) {}
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Clone() const override { return new LaggingFilter(lag_); }

    int GetInitialDelay() const override { return lag_; }
    bool PrepareRealTime(int, int channels) override
    {
        channels_ = channels;
        lines_.assign(size_t(channels) * size_t(lag_), 0.0f);
        at_ = 0;
        return channels > 0;
    }
    void ResetRealTime() override
    {
        std::fill(lines_.begin(), lines_.end(), 0.0f);
        at_ = 0;
    }
    bool ProcessRealTime(float* const* x, int64_t count) override
    {
        if (channels_ == 0 || count < 0)
            return false;
        if (lag_ == 0)
            return true;
        for (int64_t i = 0; i < count; ++i) {
            for (int c = 0; c < channels_; ++c) {
                float& held = lines_[size_t(c) * size_t(lag_) + at_];
                std::swap(held, x[c][i]);
            }
            at_ = at_ + 1 == size_t(lag_) ? 0 : at_ + 1;
        }
        return true;
    }

private:
    int lag_;
    int channels_ = 0;
    std::vector<float> lines_; // lag_ samples per channel
    size_t at_ = 0;
};

} // namespace hbetest
