/*
 * Checks a streaming sample rate converter by its output: length, level, timing and the errors
 * raised on misuse. Resample feeds a stream in equal chunks and collects the returned samples.
 * Feed does so for a whole stream or one planned piece, and can also have the samples written into
 * a buffer of limited size. Both pass the input through Process and then take the end of the
 * output from Finish. Lengths are compared exactly; sample values are compared within decibel
 * limits, except where both runs take the same chunks or the two rates are equal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "RenderTestSignals.h"
#include "zvaudiodsp/Resampler.h"

using namespace dsp;

namespace {

// Returns the full output for `input` fed in steps of `chunk`, which must be above zero or the
// loop would not advance. Each part is copied out before the next call. Empty input skips the
// loop, so only Finish runs. The checks are EXPECT because gtest's ASSERT macros need a function
// that returns void.
std::vector<float> Resample(const ResamplerSettings& settings, const std::vector<float>& input, size_t chunk)
{
    Resampler resampler(settings);
    std::vector<float> out;
    for (size_t at = 0; at < input.size(); at += chunk) {
        const auto part = resampler.Process({input.data() + at, std::min(chunk, input.size() - at)});
        out.insert(out.end(), part.begin(), part.end());
        // The running count has to match what was handed out after each call, not just at the end.
        EXPECT_EQ(resampler.GetOutputCount(), int64_t(out.size()));
    }
    const auto tail = resampler.Finish();
    out.insert(out.end(), tail.begin(), tail.end());
    EXPECT_EQ(resampler.GetInputCount(), int64_t(input.size()));
    return out;
}

// For amplitude ratios: 1e-6 gives -120. A ratio of 0 gives minus infinity, which still passes an
// EXPECT_LT limit.
double DB(double ratio) { return 20.0 * std::log10(ratio); }

// A whole stream or one piece of it through either call, chunks of the sizes given in turn (0 for
// a call without input); the call writing into a buffer is given `room` samples each time.
std::vector<float> Feed(const ResamplerSettings& settings, const ResamplingPiece* piece,
                        const std::vector<float>& input, const std::vector<size_t>& chunks, size_t room, bool into)
{
    Resampler resampler = piece ? Resampler(settings, *piece) : Resampler(settings);
    const size_t end = piece ? size_t(piece->inputEnd) : input.size();
    std::vector<float> out, buffer(room);
    auto keep = [&](std::span<const float> made) { out.insert(out.end(), made.begin(), made.end()); };
    size_t k = 0;
    // `at` moves by the size of the chunk taken, so a size of 0 makes a call without moving on.
    // The list needs a size above 0, or the loop would not end.
    for (size_t at = piece ? size_t(piece->inputBegin) : 0; at < end;) {
        const std::span<const float> chunk(input.data() + at, std::min(chunks[k++ % chunks.size()], end - at));
        at += chunk.size();
        if (into)
            keep({buffer.data(), resampler.Process(chunk, buffer)});
        else
            keep(resampler.Process(chunk));
        // With a small buffer, finished samples can be left waiting inside the resampler. The
        // count must cover the samples handed over, not those still waiting.
        EXPECT_EQ(resampler.GetOutputCount(), int64_t(out.size()));
    }
    if (!into) {
        keep(resampler.Finish());
        return out;
    }
    // `made` starts equal to `room` so that Finish runs at least once, then the loop repeats while
    // the buffer comes back full. If the rest is an exact multiple of `room`, one more call
    // returns 0 and ends it. A room of 0 skips the loop, which could otherwise not stop.
    for (size_t made = room; made == room && room > 0;) {
        made = resampler.Finish(buffer);
        keep({buffer.data(), made});
    }
    return out;
}

} // namespace

TEST(Resampler, OutputLengthIsTheRoundedRatio)
{
    EXPECT_EQ(GetResampledLength(160, 48000, 44100), 147);
    EXPECT_EQ(GetResampledLength(1, 48000, 44100), 1);     // 0.92 rounds up
    EXPECT_EQ(GetResampledLength(100003, 48000, 44100), 91878); // 91877.76
    // 2^62 * 192000 / 44100 is about 2.0e19, above the int64_t maximum of about 9.2e18, so the
    // result has to stop at INT64_MAX.
    EXPECT_EQ(GetResampledLength(int64_t(1) << 62, 44100, 192000), INT64_MAX); // no overflow
    struct Case {
        int from, to;
    };
    for (const Case rates : {Case{48000, 44100}, Case{44100, 48000}, Case{22050, 96000}})
        for (int64_t n : {0, 1, 159, 160, 161, 4801, 100003})
            for (size_t chunk : {size_t(37), size_t(4096), size_t(1) << 20}) {
                SCOPED_TRACE(testing::Message() << rates.from << " -> " << rates.to << " n " << n << " chunk " << chunk);
                const auto out = Resample({rates.from, rates.to, 50, true}, std::vector<float>(size_t(n), 0.25f), chunk);
                EXPECT_EQ(int64_t(out.size()), GetResampledLength(n, rates.from, rates.to));
                // Adding half the divisor rounds the integer division to nearest: 159 samples from
                // 48000 to 44100 give (7011900 + 24000) / 48000 = 146, for 146.08.
                EXPECT_EQ(int64_t(out.size()), (n * rates.to + rates.from / 2) / rates.from);
            }
}

TEST(Resampler, SineKeepsItsFrequencyAndLevel)
{
    const size_t n = 96000;
    const std::vector<float> sine = rendertest::Sine(n, 1000, 48000, 0.5);
    for (double quality : {50.0, 100.0})
        for (bool filter : {true, false}) {
            SCOPED_TRACE(testing::Message() << "quality " << quality << " filter " << filter);
            const auto out = Resample({48000, 44100, quality, filter}, sine, 4000);
            ASSERT_EQ(out.size(), n * 147 / 160);
            // One second in the middle: a sine of exactly 1 kHz fits it with nothing left over, and
            // one half a hertz off does not.
            const auto fit = rendertest::FitSine(out.data() + 22050, 44100, 1000, 44100);
            EXPECT_LT(std::abs(DB(fit.amplitude / 0.5)), 0.01);
            EXPECT_LT(DB(fit.residualRms / 0.5), -100.0);
            const auto detuned = rendertest::FitSine(out.data() + 22050, 44100, 1000.5, 44100);
            EXPECT_GT(detuned.residualRms, 100 * fit.residualRms);
            // In time with the input: no filter delay.
            const auto expected = rendertest::Sine(out.size(), 1000, 44100, 0.5);
            double largest = 0.0;
            // Half a second is left out at each end, away from the edges of the signal. A delay of
            // one sample would give errors up to 0.071, while -90 dB allows only about 1.6e-5.
            for (size_t i = 22050; i < 66150; ++i)
                largest = std::max(largest, double(std::abs(out[i] - expected[i])));
            EXPECT_LT(DB(largest / 0.5), -90.0);
        }
}

TEST(Resampler, ChunkingDoesNotChangeTheOutput)
{
    std::vector<float> input = rendertest::Sine(50000, 997, 48000, 0.4);
    const auto noise = rendertest::Sine(50000, 15013, 48000, 0.3);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] += noise[i];
    const auto whole = Resample({48000, 44100, 100, true}, input, input.size());
    for (size_t chunk : {size_t(1000), size_t(7919)}) {
        const auto chunked = Resample({48000, 44100, 100, true}, input, chunk);
        ASSERT_EQ(chunked.size(), whole.size());
        double largest = 0.0;
        for (size_t i = 0; i < whole.size(); ++i)
            largest = std::max(largest, double(std::abs(chunked[i] - whole[i])));
        // Other chunk sizes may round differently, so the limit is a largest difference of 1e-6
        // instead of equality.
        EXPECT_LT(DB(largest), -120.0) << chunk;
    }
}

TEST(Resampler, PiecesJoinIntoOnePass)
{
    const size_t n = 200003;
    std::vector<float> input = rendertest::Sine(n, 1234.5, 48000, 0.5);
    uint32_t x = 1;
    for (float& v : input) {
        // Unsigned arithmetic wraps at 2^32, so the sequence repeats exactly from run to run. The
        // top 24 bits fit a float without rounding; dividing by 2^24 and scaling gives noise
        // between -0.2 and 0.2.
        x = x * 1664525u + 1013904223u;
        v += float(x >> 8) / 16777216.0f * 0.4f - 0.2f;
    }
    struct Case {
        int from, to;
        double quality;
        double limitDB;
    };
    // limitDB bounds the largest difference from the single pass. The -300 at equal rates is
    // 1e-15, in effect equality for samples of this size; quality 0 has the loosest limit, 1e-5.
    const Case cases[] = {
        {48000, 44100, 100, -120}, {48000, 44100, 50, -120}, {44100, 48000, 75, -120},
        {96000, 44100, 40, -120},  {44100, 44100, 50, -300}, {48000, 44100, 0, -100},
        // Simple ratios: the aligned step is a few samples, far shorter than the filter.
        {22050, 44100, 100, -120}, {8000, 48000, 100, -120}, {48000, 8000, 100, -120}, {44100, 22050, 75, -120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " quality " << c.quality);
        const ResamplerSettings settings{c.from, c.to, c.quality, true};
        const auto whole = Resample(settings, input, 65536);
        const auto pieces = PlanResamplingPieces(settings, int64_t(n), 30000);
        ASSERT_GE(pieces.size(), 6u);
        EXPECT_EQ(pieces.front().inputBegin, 0);
        EXPECT_EQ(pieces.back().inputEnd, int64_t(n));
        EXPECT_EQ(pieces.back().outputEnd, int64_t(whole.size()));
        std::vector<float> joined;
        for (size_t p = 0; p < pieces.size(); ++p) {
            // Output ranges must follow each other without gap or overlap. Input ranges are not
            // held to that: a filter needs samples from both sides of a join, so neighbours may
            // read the same input.
            ASSERT_EQ(pieces[p].outputBegin, int64_t(joined.size())) << p;
            // A new resampler for each piece, so nothing carries over from the piece before.
            Resampler resampler(settings, pieces[p]);
            for (int64_t at = pieces[p].inputBegin; at < pieces[p].inputEnd; at += 4096) {
                const auto part = resampler.Process(
                    {input.data() + at, size_t(std::min<int64_t>(4096, pieces[p].inputEnd - at))});
                joined.insert(joined.end(), part.begin(), part.end());
            }
            const auto tail = resampler.Finish();
            joined.insert(joined.end(), tail.begin(), tail.end());
            ASSERT_EQ(int64_t(joined.size()), pieces[p].outputEnd) << p;
        }
        double largest = 0.0;
        for (size_t i = 0; i < whole.size(); ++i)
            largest = std::max(largest, double(std::abs(joined[i] - whole[i])));
        // Adding 1e-300 keeps the logarithm finite when both outputs are identical: DB then gives
        // -6000.
        EXPECT_LT(DB(largest + 1e-300), c.limitDB);
    }
    // A piece takes no more than its input.
    const ResamplerSettings settings{48000, 44100, 50, true};
    const auto pieces = PlanResamplingPieces(settings, 100000, 30000);
    Resampler first(settings, pieces.front());
    // The first piece begins at 0, so inputEnd + 1 is one sample more than it holds.
    const std::vector<float> tooMuch(size_t(pieces.front().inputEnd + 1), 0.0f);
    EXPECT_THROW(first.Process(tooMuch), std::logic_error);
    // An empty stream still gives one piece, not an empty plan.
    EXPECT_EQ(PlanResamplingPieces(settings, 0, 30000).size(), 1u);
}

TEST(Resampler, WritingIntoTheCallersBufferGivesTheSameSamples)
{
    std::vector<float> input = rendertest::Sine(120011, 1234.5, 48000, 0.5);
    uint32_t x = 7;
    for (float& v : input) {
        x = x * 1664525u + 1013904223u;
        v += float(x >> 8) / 16777216.0f * 0.4f - 0.2f;
    }
    const ResamplerSettings settings[] = {
        {48000, 44100, 100, true}, {44100, 48000, 50, true}, {96000, 44100, 40, false},
        {48000, 44100, 0, true},   {44100, 44100, 50, true},
    };
    // Awkward chunks with calls that bring no input; rooms far smaller than a call's output (the
    // rest waits, and the end comes out over many calls), about one call's output, and all of it.
    const std::vector<size_t> chunks[] = {{65536}, {1, 4099, 0, 97, 30011, 0, 0, 8191}};
    for (const ResamplerSettings& s : settings) {
        const auto plan = PlanResamplingPieces(s, int64_t(input.size()), 30000);
        // With three pieces or more, the first, second and last picked below are different ones.
        ASSERT_GE(plan.size(), 3u);
        for (const auto& sizes : chunks)
            for (size_t room : {size_t(37), size_t(3001), size_t(1) << 18}) {
                SCOPED_TRACE(testing::Message() << s.inputRate << " -> " << s.outputRate << " quality " << s.quality
                                                << " chunks " << sizes.size() << " room " << room);
                const auto whole = Feed(s, nullptr, input, sizes, room, true);
                EXPECT_EQ(int64_t(whole.size()), GetResampledLength(int64_t(input.size()), s.inputRate, s.outputRate));
                // Both runs take the same chunks, so the samples must be equal bit for bit; only
                // the way they are handed over differs.
                EXPECT_EQ(whole, Feed(s, nullptr, input, sizes, room, false));
                for (size_t p : {size_t(0), size_t(1), plan.size() - 1}) {
                    const auto piece = Feed(s, &plan[p], input, sizes, room, true);
                    EXPECT_EQ(int64_t(piece.size()), plan[p].outputEnd - plan[p].outputBegin) << p;
                    EXPECT_EQ(piece, Feed(s, &plan[p], input, sizes, room, false)) << p;
                }
            }
    }
    // The end comes out once; after the view of it nothing may follow.
    Resampler resampler({48000, 44100, 50, true});
    std::vector<float> buffer(64);
    resampler.Process(std::span<const float>(input.data(), 1000), buffer);
    // 1000 samples make 919, far more than the 64 the buffer holds, so Finish is called until it
    // returns less than a full buffer.
    while (resampler.Finish(buffer) == buffer.size()) {
    }
    EXPECT_EQ(resampler.GetOutputCount(), GetResampledLength(1000, 48000, 44100));
    // Once drained, Finish into a buffer may be called again and returns 0, but new input is
    // refused.
    EXPECT_EQ(resampler.Finish(buffer), 0u);
    EXPECT_THROW(resampler.Process(std::span<const float>(input.data(), 10), buffer), std::logic_error);
    // Finish without a buffer closes the stream at once: even the buffer form throws after it.
    Resampler viewed({48000, 44100, 50, true});
    viewed.Finish();
    EXPECT_THROW(viewed.Finish(buffer), std::logic_error);
}

TEST(Resampler, QualityAndFilterChooseTheFilter)
{
    // A tone just below the lower Nyquist frequency, past where the filtered passband ends: the
    // filter takes it out, without it the tone passes.
    const std::vector<float> high = rendertest::Sine(96000, 21800, 48000, 0.5);
    auto level = [&](double quality, bool filter) {
        const auto out = Resample({48000, 44100, quality, filter}, high, 96000);
        // 21800 Hz makes whole cycles in the one second fitted, so the fit is not disturbed by a
        // cut cycle.
        return DB(rendertest::FitSine(out.data() + 22050, 44100, 21800, 44100).amplitude / 0.5);
    };
    EXPECT_LT(level(50, true), -40.0);
    EXPECT_GT(level(50, false), -3.0);
    // The fastest filter leaves far more error on a plain sine than the best.
    const std::vector<float> sine = rendertest::Sine(96000, 3000, 48000, 0.5);
    auto residual = [&](double quality) {
        const auto out = Resample({48000, 44100, quality, true}, sine, 96000);
        return rendertest::FitSine(out.data() + 22050, 44100, 3000, 44100).residualRms;
    };
    EXPECT_GT(residual(0), 100 * residual(100));
}

TEST(Resampler, EqualRatesPassTheSamplesThrough)
{
    const std::vector<float> input = rendertest::Sine(1234, 440, 44100, 0.5);
    // Exact equality, also across chunk borders and for the last chunk of 34 samples.
    EXPECT_EQ(Resample({44100, 44100, 50, true}, input, 100), input);
}

TEST(Resampler, RejectsBadUse)
{
    // Bad rates and lengths raise invalid_argument; calls made after Finish raise logic_error.
    EXPECT_THROW(Resampler({0, 44100, 50, true}), std::invalid_argument);
    EXPECT_THROW(Resampler({48000, -1, 50, true}), std::invalid_argument);
    EXPECT_THROW(GetResampledLength(-1, 48000, 44100), std::invalid_argument);
    EXPECT_THROW(GetResampledLength(10, 0, 44100), std::invalid_argument);
    Resampler resampler({48000, 44100, 50, true});
    const float x[4] = {};
    resampler.Process(x);
    resampler.Finish();
    EXPECT_THROW(resampler.Process(x), std::logic_error);
    EXPECT_THROW(resampler.Finish(), std::logic_error);
}

TEST(Resampler, ServesRatesAtMost256TimesApart)
{
    // The limit itself is served: 188 * 256 = 48128 reaches 48000, but 187 * 256 = 47872 does not.
    // The INT64_MAX row would overflow if a rate were simply multiplied by 256 in 64 bits.
    struct Case {
        int64_t from, to;
        bool served;
    } cases[] = {
        {48000, 44100, true},  {8000, 2048000, true}, {2048000, 8000, true}, {188, 48000, true},
        {1, 256, true},        {1, 257, false},       {187, 48000, false},   {48000, 1, false},
        {1, 48000, false},     {0, 48000, false},     {48000, -1, false},    {INT64_MAX, INT64_MAX / 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsResamplingServed(c.from, c.to), c.served) << c.from << " to " << c.to;
    // Refused before any filter is made, by the stream and by the plan of pieces.
    EXPECT_THROW(Resampler({1, 48000, 50, true}), std::invalid_argument);
    EXPECT_THROW(PlanResamplingPieces({2, 48000, 50, true}, 10, 1 << 20), std::invalid_argument);
    EXPECT_NO_THROW(PlanResamplingPieces({8000, 2048000, 50, true}, 100, 1 << 20));
}
