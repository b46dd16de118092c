#include "mix/MixReader.h"

#include <algorithm>
#include <cstring>

namespace hbe::detail {

namespace {

// Positions one extraction of references covers: a few blocks.
constexpr int64_t kWindow = 4 * AudioSourceBlock::kDefaultBlockLength;

} // namespace

bool ChannelReader::Find(int64_t position)
{
    if (position < windowFrom_ || position >= windowTo_) {
        const int64_t to = std::min(channel_->Length(), position + kWindow);
        window_ = channel_->Extract(position, to);
        windowFrom_ = position;
        windowTo_ = to;
        at_ = 0;
        atFrom_ = position;
    } else if (position < atFrom_) {
        at_ = 0;
        atFrom_ = windowFrom_;
    }
    while (at_ < window_.size() && position >= atFrom_ + window_[at_].length) {
        atFrom_ += window_[at_].length;
        ++at_;
    }
    return at_ < window_.size();
}

void ChannelReader::Take(int64_t position, int64_t count, float* out, bool add)
{
    const int64_t length = channel_ ? channel_->Length() : 0;
    while (count > 0) {
        if (position < 0 || position >= length) {
            const int64_t n = position < 0 ? std::min(count, -position) : count;
            if (!add)
                std::fill(out, out + n, 0.0f);
            out += n;
            position += n;
            count -= n;
            continue;
        }
        if (!Find(position)) {
            if (!add)
                std::fill(out, out + count, 0.0f);
            return;
        }
        const AudioBlockReference& ref = window_[at_];
        const int64_t into = position - atFrom_;
        const int64_t n = std::min(count, ref.length - into);
        if (!ref.block) {
            if (!add)
                std::fill(out, out + n, 0.0f);
        } else {
            if (ref.block != heldBlock_) {
                held_ = ref.block->GetSamples(); // the old block is let go only now
                heldBlock_ = ref.block;
            }
            const float* from = held_.data() + ref.offset + into;
            if (add)
                for (int64_t i = 0; i < n; ++i)
                    out[i] += from[i];
            else
                std::memcpy(out, from, size_t(n) * sizeof(float));
        }
        out += n;
        position += n;
        count -= n;
    }
}

} // namespace hbe::detail
