#include "zvaudiodsp/Resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <string>

namespace dsp {

bool IsResamplingServed(int64_t fromRate, int64_t toRate)
{
    if (fromRate <= 0 || toRate <= 0)
        return false;
    const __int128 low = std::min(fromRate, toRate);
    const __int128 high = std::max(fromRate, toRate);
    return high <= low * kMaxResamplingRatio;
}

int64_t GetResampledLength(int64_t length, int64_t fromRate, int64_t toRate)
{
    if (fromRate <= 0 || toRate <= 0)
        throw std::invalid_argument("sample rates must be positive");
    if (length < 0)
        throw std::invalid_argument("length must not be negative");
    const __int128 scaled = __int128(length) * toRate;
    __int128 q = scaled / fromRate;
    if (2 * (scaled % fromRate) >= fromRate)
        ++q;
    return q > INT64_MAX ? INT64_MAX : int64_t(q);
}

namespace {

void CheckRates(const ResamplerSettings& settings)
{
    if (settings.inputRate <= 0 || settings.outputRate <= 0)
        throw std::invalid_argument("sample rates must be positive");
    if (!IsResamplingServed(settings.inputRate, settings.outputRate))
        throw std::invalid_argument("cannot convert " + std::to_string(settings.inputRate) + " Hz to " +
                                    std::to_string(settings.outputRate) + " Hz: the rates lie more than " +
                                    std::to_string(kMaxResamplingRatio) + " times apart");
}

// Quality 0..100 onto the resampler's recipes; 50 lands on the high-quality one.
unsigned long RecipeFor(double quality)
{
    if (!(quality >= 10.0))
        return SOXR_QQ;
    if (quality < 30.0)
        return SOXR_LQ;
    if (quality < 45.0)
        return SOXR_MQ;
    if (quality < 65.0)
        return SOXR_HQ;
    if (quality < 85.0)
        return SOXR_24_BITQ;
    return SOXR_VHQ;
}

struct SoxrDeleter {
    void operator()(soxr_t s) const { soxr_delete(s); }
};
using SoxrHandle = std::unique_ptr<std::remove_pointer_t<soxr_t>, SoxrDeleter>;

SoxrHandle CreateSoxr(const ResamplerSettings& settings)
{
    soxr_quality_spec_t quality = soxr_quality_spec(RecipeFor(settings.quality), 0);
    if (!settings.prePostFilter && quality.stopband_begin > quality.passband_end) {
        const double width = quality.stopband_begin - quality.passband_end;
        quality.passband_end = 1.0 - width / 2.0;
        quality.stopband_begin = 1.0 + width / 2.0;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    SoxrHandle soxr(soxr_create(double(settings.inputRate), double(settings.outputRate), 1, &error, &io, &quality,
                                &runtime));
    if (error || !soxr)
        throw std::runtime_error(std::string("cannot make the resampler: ") + (error ? error : "unknown error"));
    return soxr;
}

// Input samples per step at which input and output samples coincide (160 for 48 kHz to 44.1 kHz,
// where 160 input samples make 147 output samples).
int64_t AlignedStep(const ResamplerSettings& settings)
{
    return settings.inputRate / std::gcd(settings.inputRate, settings.outputRate);
}

// Input samples the filter reaches on either side of a sample: how far the response of a fresh
// resampler to a short burst stays above -180 dB. (The resampler's own delay says nothing of it:
// it counts what waits in its buffers, none before the first input.) A burst of a few samples,
// not a lone impulse: a lone one can fall on the zeros of a half-band filter.
double FilterReach(const ResamplerSettings& settings)
{
    constexpr size_t kBurst = 8;
    const double ratio = double(settings.outputRate) / double(settings.inputRate);
    for (size_t n = size_t(4096.0 * std::max(1.0, std::ceil(1.0 / ratio)));; n *= 2) {
        std::vector<float> input(n, 0.0f);
        const size_t at = n / 2;
        uint32_t x = 1;
        for (size_t i = at; i < at + kBurst; ++i) {
            x = x * 1664525u + 1013904223u;
            input[i] = float(x >> 8) / 16777216.0f - 0.5f;
        }
        Resampler resampler(settings);
        std::vector<float> response;
        const auto made = resampler.Process(input);
        response.assign(made.begin(), made.end());
        const auto rest = resampler.Finish();
        response.insert(response.end(), rest.begin(), rest.end());
        const auto heard = [](float v) { return std::abs(v) > 1e-9f; };
        const auto first = std::find_if(response.begin(), response.end(), heard);
        const auto last = std::find_if(response.rbegin(), response.rend(), heard);
        if (first == response.end())
            return 0.0;
        const double before = double(at) - double(first - response.begin()) / ratio;
        const double after = double(response.rend() - last - 1) / ratio - double(at + kBurst - 1);
        const double reach = std::max(before, after);
        // Within the middle half, the whole response was seen.
        if (reach < double(at) / 2.0 || n >= (size_t(1) << 24))
            return std::max(reach, 0.0);
    }
}

// Input a piece reads on each side of its own range: whole aligned steps, at least eight and at
// least the reach of the filter.
int64_t PieceMargin(const ResamplerSettings& settings)
{
    if (settings.inputRate == settings.outputRate)
        return 0;
    const int64_t step = AlignedStep(settings);
    const int64_t reach = int64_t(std::ceil(FilterReach(settings)));
    return std::max<int64_t>(8, (reach + step - 1) / step) * step;
}

} // namespace

std::vector<ResamplingPiece> PlanResamplingPieces(const ResamplerSettings& settings, int64_t length,
                                                  int64_t pieceLength)
{
    CheckRates(settings);
    const int64_t total = GetResampledLength(length, settings.inputRate, settings.outputRate);
    const int64_t step = AlignedStep(settings);
    const int64_t stride = std::max<int64_t>(step, pieceLength / step * step);
    const int64_t margin = PieceMargin(settings);
    std::vector<ResamplingPiece> pieces;
    for (int64_t begin = 0;;) {
        const int64_t end = length - begin > stride ? begin + stride : length;
        ResamplingPiece piece;
        piece.inputBegin = std::max<int64_t>(0, begin - margin);
        piece.inputEnd = std::min(length, end + std::min(margin, length - end));
        // Both are whole steps from 0, so the outputs are exact; the last ends where one pass does.
        piece.outputBegin = begin / step * (settings.outputRate / std::gcd(settings.inputRate, settings.outputRate));
        piece.outputEnd = end == length ? total : GetResampledLength(end, settings.inputRate, settings.outputRate);
        pieces.push_back(piece);
        if (end == length)
            break;
        begin = end;
    }
    return pieces;
}

// Input handed to the resampler at a time: its own buffers then stay small enough that the
// allocator reuses them from one resampler to the next instead of handing them back to the system
// (fresh pages cost a fault each); the output is the same whatever the feed.
constexpr size_t kFeed = 16384;

struct Resampler::Impl {
    ResamplerSettings settings;
    SoxrHandle soxr;
    double ratio = 1.0;
    int64_t inputCount = 0;
    int64_t outputCount = 0;
    // The input has ended; closed: Finish() handed out the rest, nothing may follow.
    bool finished = false;
    bool closed = false;
    // For a piece: the input it takes, the output made before its own (dropped) and what it gives.
    bool isPiece = false;
    int64_t pieceInput = 0;
    int64_t skip = 0;
    int64_t pieceOutput = 0;
    // Output made but not handed out yet sits at [begin, begin + held).
    std::vector<float> buffer;
    size_t begin = 0;
    size_t held = 0;

    void Compact()
    {
        if (begin > 0 && held > 0)
            std::copy(buffer.begin() + std::ptrdiff_t(begin), buffer.begin() + std::ptrdiff_t(begin + held),
                      buffer.begin());
        begin = 0;
    }

    void Reserve(size_t more)
    {
        if (buffer.size() < held + more)
            buffer.resize(std::max(held + more, buffer.size() * 2));
    }

    void Check(size_t input) const
    {
        if (finished)
            throw std::logic_error("the resampler has finished");
        if (isPiece && int64_t(input) > pieceInput - inputCount)
            throw std::logic_error("more input than the piece has");
    }

    // Feeds input (null for the end of the stream) until all of it is taken and, at the end,
    // until the resampler is empty.
    void Run(const float* input, size_t count)
    {
        const bool flushing = input == nullptr;
        size_t left = count;
        for (int stalls = 0;;) {
            const size_t feed = std::min(left, kFeed);
            Reserve(size_t(std::ceil(double(feed) * ratio)) + 64);
            size_t taken = 0, made = 0;
            const size_t room = buffer.size() - held;
            soxr_error_t error = soxr_process(soxr.get(), input, flushing ? 0 : feed, flushing ? nullptr : &taken,
                                              buffer.data() + held, room, &made);
            if (error)
                throw std::runtime_error(std::string("resampling failed: ") + error);
            held += made;
            Drop();
            if (!flushing) {
                input += taken;
                left -= taken;
                if (left == 0)
                    break;
            } else if (made < room) {
                break;
            }
            if (made == room) {
                buffer.resize(buffer.size() * 2);
            } else if (taken == 0 && made == 0 && ++stalls > 8) {
                throw std::runtime_error("resampling failed: no progress");
            }
        }
    }

    // A piece drops the output that belongs to the piece before it.
    void Drop()
    {
        const size_t n = size_t(std::min<int64_t>(skip, int64_t(held)));
        if (n == 0)
            return;
        std::copy(buffer.begin() + std::ptrdiff_t(n), buffer.begin() + std::ptrdiff_t(held), buffer.begin());
        held -= n;
        skip -= int64_t(n);
    }

    // Run with nothing waiting in the buffer: the resampler writes straight into out (room
    // samples); input left once it is full runs into the buffer. Returns the count handed out.
    size_t RunInto(const float* input, size_t count, float* out, size_t room)
    {
        size_t written = 0;
        for (int stalls = 0; count > 0 && written < room;) {
            size_t taken = 0, made = 0;
            soxr_error_t error =
                soxr_process(soxr.get(), input, std::min(count, kFeed), &taken, out + written, room - written, &made);
            if (error)
                throw std::runtime_error(std::string("resampling failed: ") + error);
            input += taken;
            count -= taken;
            const size_t dropped = size_t(std::min<int64_t>(skip, int64_t(made)));
            if (dropped > 0) {
                std::copy(out + written + dropped, out + written + made, out + written);
                skip -= int64_t(dropped);
            }
            written += made - dropped;
            if (taken == 0 && made == 0 && ++stalls > 8)
                throw std::runtime_error("resampling failed: no progress");
        }
        // What is made past what is due waits, as it does in the buffer.
        const size_t due = size_t(std::max<int64_t>(Due(), 0));
        if (written > due) {
            Hold(out + due, written - due);
            written = due;
        }
        outputCount += int64_t(written);
        if (count > 0) {
            Compact();
            Run(input, count);
        }
        return written;
    }

    // Keeps samples after those waiting.
    void Hold(const float* samples, size_t count)
    {
        Compact();
        Reserve(count);
        std::copy(samples, samples + count, buffer.begin() + std::ptrdiff_t(held));
        held += count;
    }

    // All the output the input so far may have: never more than the whole stream (or piece) has,
    // so what is made past that waits for Finish, which trims it if the stream ends there.
    int64_t Due() const
    {
        if (isPiece)
            return pieceOutput - outputCount;
        return GetResampledLength(inputCount, settings.inputRate, settings.outputRate) - outputCount;
    }

    std::span<const float> Emit(size_t count)
    {
        const std::span<const float> out(buffer.data() + begin, count);
        begin += count;
        held -= count;
        outputCount += int64_t(count);
        return out;
    }

    // Copies what waits and is due to out; returns the count.
    size_t Deliver(float* out, size_t room)
    {
        const std::span<const float> due = Emit(size_t(std::clamp<int64_t>(Due(), 0, int64_t(std::min(room, held)))));
        std::copy(due.begin(), due.end(), out);
        return due.size();
    }

    // Ends the stream: what waits becomes the rest of the output, exactly as long as is due.
    void End()
    {
        finished = true;
        if (!soxr)
            return;
        Compact();
        Run(nullptr, 0);
        const size_t wanted = size_t(std::max<int64_t>(Due(), 0));
        if (held < wanted) {
            Reserve(wanted - held);
            std::fill(buffer.begin() + std::ptrdiff_t(held), buffer.begin() + std::ptrdiff_t(wanted), 0.0f);
        }
        held = wanted;
    }
};

Resampler::Resampler(const ResamplerSettings& settings) : impl_(std::make_unique<Impl>())
{
    CheckRates(settings);
    impl_->settings = settings;
    impl_->ratio = double(settings.outputRate) / double(settings.inputRate);
    if (settings.inputRate != settings.outputRate)
        impl_->soxr = CreateSoxr(settings);
}

Resampler::Resampler(const ResamplerSettings& settings, const ResamplingPiece& piece) : Resampler(settings)
{
    const int64_t step = AlignedStep(settings);
    if (piece.inputBegin < 0 || piece.inputEnd < piece.inputBegin || piece.inputBegin % step != 0 ||
        piece.outputEnd < piece.outputBegin)
        throw std::invalid_argument("not a piece of this conversion");
    const int64_t first = GetResampledLength(piece.inputBegin, settings.inputRate, settings.outputRate);
    if (piece.outputBegin < first)
        throw std::invalid_argument("not a piece of this conversion");
    Impl& d = *impl_;
    d.isPiece = true;
    d.pieceInput = piece.inputEnd - piece.inputBegin;
    d.skip = piece.outputBegin - first;
    d.pieceOutput = piece.outputEnd - piece.outputBegin;
}

Resampler::~Resampler() = default;
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;

std::span<const float> Resampler::Process(std::span<const float> input)
{
    Impl& d = *impl_;
    d.Check(input.size());
    d.inputCount += int64_t(input.size());
    if (!d.soxr) {
        // Equal rates: a piece is its own input, the margins are empty.
        if (d.held == 0) {
            d.outputCount += int64_t(input.size());
            return input;
        }
        d.Hold(input.data(), input.size());
        return d.Emit(d.held);
    }
    d.Compact();
    if (!input.empty())
        d.Run(input.data(), input.size());
    return d.Emit(size_t(std::clamp<int64_t>(d.Due(), 0, int64_t(d.held))));
}

std::span<const float> Resampler::Finish()
{
    Impl& d = *impl_;
    if (d.finished)
        throw std::logic_error("the resampler has finished");
    d.End();
    d.closed = true;
    return d.Emit(d.held);
}

size_t Resampler::Process(std::span<const float> input, std::span<float> output)
{
    Impl& d = *impl_;
    d.Check(input.size());
    d.inputCount += int64_t(input.size());
    size_t written = d.Deliver(output.data(), output.size());
    const size_t room = output.size() - written;
    if (!d.soxr) {
        // Equal rates: the input is the output; once the buffer is empty it goes straight across.
        const size_t n = d.held == 0 ? std::min(room, input.size()) : 0;
        std::copy(input.begin(), input.begin() + std::ptrdiff_t(n), output.begin() + std::ptrdiff_t(written));
        d.outputCount += int64_t(n);
        if (n < input.size())
            d.Hold(input.data() + n, input.size() - n);
        return written + n;
    }
    if (input.empty())
        return written;
    if (d.held == 0 && room > 0)
        return written + d.RunInto(input.data(), input.size(), output.data() + written, room);
    d.Compact();
    d.Run(input.data(), input.size());
    return written + d.Deliver(output.data() + written, room);
}

size_t Resampler::Finish(std::span<float> output)
{
    Impl& d = *impl_;
    if (d.closed)
        throw std::logic_error("the resampler has finished");
    if (!d.finished)
        d.End();
    return d.Deliver(output.data(), output.size());
}

int64_t Resampler::GetInputCount() const { return impl_->inputCount; }
int64_t Resampler::GetOutputCount() const { return impl_->outputCount; }

} // namespace dsp
