/*
 * Turns a render source into output at another speed. Reset fixes the direction, bounds and start;
 * each Fill then pulls chunks through ReadChunk and either copies them (speed 1 or -1) or passes
 * them through soxr. Input left over from one Fill stays in input_ for the next, so calls must
 * follow one another on the same source until the next Reset.
 */
#include "Varispeed.h"

#include <algorithm>
#include <cmath>

#include <soxr.h>

namespace zvplayer {

namespace {

// Source frames per read; Reset sizes the input buffers by it and ReadChunk never asks for more.
constexpr int32_t kChunk = 1024;

} // namespace

void Varispeed::SoxrDeleter::operator()(soxr* s) const { soxr_delete(s); }

Varispeed::Varispeed() = default;
Varispeed::~Varispeed() = default;

bool Varispeed::Reset(int32_t channels, double speed, int64_t position, int64_t low, int64_t high)
{
    active_ = false;
    // NaN passes the comparison with zero and is caught by isfinite.
    if (!(speed != 0.0) || !std::isfinite(speed) || channels <= 0)
        return false;
    channels_ = channels;
    speed_ = speed;
    direction_ = speed < 0 ? -1 : 1;
    low_ = low;
    high_ = std::max(low, high);
    origin_ = std::clamp(position, low_, high_);
    readPosition_ = origin_;
    produced_ = 0;
    flushing_ = false;
    finished_ = false;
    inputOffset_ = 0;
    inputLeft_ = 0;
    input_.assign(size_t(channels), std::vector<float>(size_t(kChunk)));
    inputPlanes_.assign(size_t(channels), nullptr);
    outputPlanes_.assign(size_t(channels), nullptr);
    soxr_.reset();
    const double rate = std::fabs(speed);
    if (rate != 1.0) {
        // The source is read at `rate` times the output rate.
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
        soxr_error_t error = nullptr;
        // Input rate over output rate: at speed 2, two source frames go in for each one out. The
        // sign plays no part, as ReadChunk reverses the data.
        soxr_.reset(soxr_create(rate, 1.0, unsigned(channels), &error, &io, &quality, &runtime));
        if (error || !soxr_) {
            soxr_.reset();
            return false;
        }
    }
    active_ = true;
    return true;
}

void Varispeed::ReadChunk(AudioRenderSource* source)
{
    const int64_t room = direction_ > 0 ? high_ - readPosition_ : readPosition_ - low_;
    const int32_t count = int32_t(std::clamp<int64_t>(room, 0, kChunk));
    if (count == 0) {
        flushing_ = true;
        return;
    }
    // Backwards, the chunk ends at the read position: from 5000 with low_ at 0 it renders 3976 to
    // 4999, then reverses it so that 4999 is heard first.
    const int64_t from = direction_ > 0 ? readPosition_ : readPosition_ - count;
    std::vector<float*>& planes = outputPlanes_;
    for (int32_t c = 0; c < channels_; ++c)
        planes[size_t(c)] = input_[size_t(c)].data();
    if (source)
        source->Render(from, count, planes.data());
    else
        for (float* plane : planes)
            std::fill_n(plane, count, 0.0f);
    if (direction_ < 0)
        for (float* plane : planes)
            std::reverse(plane, plane + count);
    readPosition_ += direction_ * count;
    inputOffset_ = 0;
    inputLeft_ = count;
}

int32_t Varispeed::Fill(AudioRenderSource* source, float* const* out, int32_t capacity, int64_t& position,
                        bool& finished)
{
    const double step = std::fabs(speed_);
    // Worked out from the total produced, so rounding does not add up over calls: origin 1000,
    // speed -1.5 and 512 frames out give 232.
    position = std::clamp<int64_t>(origin_ + direction_ * std::llround(double(produced_) * step), low_, high_);
    int32_t produced = 0;
    while (active_ && !finished_ && produced < capacity) {
        if (inputLeft_ == 0 && !flushing_)
            ReadChunk(source);
        if (!soxr_) {
            // Still empty after ReadChunk means the bound is reached. If the last frames exactly
            // fill `out`, `finished` stays false and the next call returns 0 frames with it true.
            if (inputLeft_ == 0) {
                finished_ = true;
                break;
            }
            const int32_t take = std::min(capacity - produced, inputLeft_);
            for (int32_t c = 0; c < channels_; ++c)
                std::copy_n(input_[size_t(c)].data() + inputOffset_, take, out[c] + produced);
            inputOffset_ += take;
            inputLeft_ -= take;
            produced += take;
            continue;
        }
        for (int32_t c = 0; c < channels_; ++c) {
            inputPlanes_[size_t(c)] = input_[size_t(c)].data() + inputOffset_;
            outputPlanes_[size_t(c)] = out[c] + produced;
        }
        size_t taken = 0;
        size_t made = 0;
        // No input: the source's bound is reached and the resampler gives out what it holds.
        const bool flush = inputLeft_ == 0;
        const soxr_error_t error =
            soxr_process(soxr_.get(), flush ? nullptr : inputPlanes_.data(), flush ? 0 : size_t(inputLeft_),
                         flush ? nullptr : &taken, outputPlanes_.data(), size_t(capacity - produced), &made);
        if (error) {
            // Frames already produced in this call are still returned.
            finished_ = true;
            break;
        }
        inputOffset_ += int32_t(taken);
        inputLeft_ -= int32_t(taken);
        produced += int32_t(made);
        // While flushing, soxr may need several calls; only one that yields nothing ends the pass.
        // Without the break below, a call that neither takes nor makes frames would spin.
        if (flush && made == 0)
            finished_ = true;
        else if (taken == 0 && made == 0)
            break;
    }
    produced_ += produced;
    finished = finished_;
    return produced;
}

} // namespace zvplayer
