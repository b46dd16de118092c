// Whatever a file's header says of its rate and length, converting it to a session's rate either
// is refused at once (rates the resampler does not serve, which would take gigabytes of filter) or
// plans pieces that cover the whole output and, run on a bounded stretch of the input, give
// exactly the samples GetResampledLength promises. The input: the file's rate (4 bytes), the
// session's rate (4 bytes), the header's length (8 bytes), the quality (1 byte), then samples.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "zvaudiodsp/Resampler.h"

namespace {

template <typename T>
T Take(const uint8_t*& data, size_t& size)
{
    T value{};
    const size_t n = std::min(size, sizeof(T));
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Rates as a header gives them: any 32 bits; a session's rates are the usual ones.
    static const int kSessionRates[] = {8000, 22050, 44100, 48000, 88200, 96000, 192000, 384000};
    const int32_t fileRate = Take<int32_t>(data, size);
    const int sessionRate = kSessionRates[Take<uint32_t>(data, size) % 8];
    const int64_t headerLength = Take<int64_t>(data, size);
    const double quality = double(Take<uint8_t>(data, size) % 101);

    const bool served = dsp::IsResamplingServed(fileRate, sessionRate);
    if (served != (fileRate > 0 && std::max<int64_t>(fileRate, sessionRate) <=
                                       int64_t(std::min<int64_t>(fileRate, sessionRate)) * dsp::kMaxResamplingRatio))
        std::abort();
    const dsp::ResamplerSettings settings{fileRate, sessionRate, quality, (size & 1) != 0};
    if (!served) {
        // Refused before any filter is made.
        try {
            dsp::Resampler refused(settings);
            std::abort();
        } catch (const std::invalid_argument&) {
        }
        return 0;
    }
    if (headerLength >= 0) {
        // A header's length, however long, has a length at the session's rate and a plan whose
        // pieces join into it; planning costs nothing per sample.
        const int64_t length = headerLength % (int64_t(1) << 34);
        const int64_t total = dsp::GetResampledLength(length, fileRate, sessionRate);
        const auto pieces = dsp::PlanResamplingPieces(settings, length, int64_t(1) << 20);
        if (pieces.empty() || pieces.front().outputBegin != 0 || pieces.back().outputEnd != total)
            std::abort();
        for (size_t i = 1; i < pieces.size(); ++i)
            if (pieces[i].outputBegin != pieces[i - 1].outputEnd)
                std::abort();
        if (pieces.size() > 1 + size_t(length >> 10))
            std::abort();
    }
    // The samples the input holds, at most 4096 of them, converted in one pass.
    std::vector<float> samples(std::min<size_t>(size / sizeof(float), 4096));
    if (!samples.empty())
        std::memcpy(samples.data(), data, samples.size() * sizeof(float));
    for (float& s : samples)
        if (!std::isfinite(s))
            s = 0.0f;
    dsp::Resampler resampler(settings);
    size_t made = resampler.Process(samples).size();
    made += resampler.Finish().size();
    if (int64_t(made) != dsp::GetResampledLength(int64_t(samples.size()), fileRate, sessionRate))
        std::abort();
    return 0;
}
