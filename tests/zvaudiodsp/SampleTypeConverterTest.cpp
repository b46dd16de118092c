/*
 * Checks the conversion of several source channels into one target channel: mixing by a row of
 * gains, changing the rate and reducing to a bit depth with dither. One converter serves one
 * target channel, so Convert picks that channel's matrix row, feeds the sources in step through
 * Process and ends with Finish. The tests compare runs against each other: on threads and alone,
 * in pieces and whole, returned and written into a buffer. Those with 16-bit dither ask for exact
 * equality, so the dither has to repeat from run to run.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include "RenderTestSignals.h"
#include "zvaudiodsp/ChannelMapping.h"
#include "zvaudiodsp/SampleTypeConverter.h"

using namespace dsp;
using namespace zvmediatypes;

namespace {

// Makes one target channel from start to end. The length comes from sources[0], so there must be
// at least one source and the others must be no shorter. `chunk` must be above zero. The pointers
// are built anew for each chunk because each source moves on by the same number of samples.
std::vector<float> Convert(const SampleTypeConversionSettings& settings, const ChannelMatrix& matrix, int target,
                           const std::vector<std::vector<float>>& sources, size_t chunk)
{
    const auto row = matrix.Row(target);
    SampleTypeConverter converter(settings, std::vector<float>(row.begin(), row.end()), unsigned(target));
    std::vector<float> out;
    const size_t n = sources[0].size();
    for (size_t at = 0; at < n; at += chunk) {
        std::vector<const float*> pointers;
        for (const auto& s : sources)
            pointers.push_back(s.data() + at);
        const auto part = converter.Process(pointers, std::min(chunk, n - at));
        out.insert(out.end(), part.begin(), part.end());
    }
    const auto tail = converter.Finish();
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

SampleTypeConversionSettings To16BitAt44k1()
{
    SampleTypeConversionSettings settings;
    settings.resampling = {48000, 44100, 50, true};
    settings.depth.bitDepth = 16;
    settings.depth.pdf = kDitherPDF_Triangular;
    return settings;
}

} // namespace

TEST(SampleTypeConverter, StereoFloatToMono16BitAt44k1)
{
    const size_t n = 96000;
    const auto left = rendertest::Sine(n, 1000, 48000, 0.6);
    const auto right = rendertest::Sine(n, 1000, 48000, 0.2);
    const auto matrix = GetConversionChannelMatrix(CreateStereoChannelLayout(), CreateMonoChannelLayout(), 50, 50);
    const auto out = Convert(To16BitAt44k1(), matrix, 0, {left, right}, 4096);
    ASSERT_EQ(out.size(), size_t(GetResampledLength(n, 48000, 44100)));
    const auto fit = rendertest::FitSine(out.data() + 22050, 44100, 1000, 44100);
    // The tones are in phase, so equal gains of one half add up to 0.5 * 0.6 + 0.5 * 0.2 = 0.4.
    EXPECT_LT(std::abs(20 * std::log10(fit.amplitude / 0.4)), 0.01);
    // A 16-bit sample is a whole number of steps of 1/32768. The product is exact in double, so
    // the comparison needs no tolerance.
    for (float v : out)
        ASSERT_EQ(double(v) * 32768, std::round(double(v) * 32768));
}

TEST(SampleTypeConverter, MonoUpmixTakesTheMixAndChannelsRunApart)
{
    const size_t n = 48000;
    const auto mono = rendertest::Sine(n, 440, 48000, 0.5);
    const auto matrix = GetConversionChannelMatrix(CreateMonoChannelLayout(), CreateStereoChannelLayout(), 100, 50);
    const auto settings = To16BitAt44k1();
    // Each target channel on its own thread, as a conversion runs them.
    std::vector<float> threaded[2];
    std::thread workers[2];
    // `c` is captured by value because the loop changes it while the threads run. Each thread
    // writes only its own vector, which is read after the joins.
    for (int c = 0; c < 2; ++c)
        workers[c] = std::thread([&, c] { threaded[c] = Convert(settings, matrix, c, {mono}, 1000); });
    for (auto& w : workers)
        w.join();
    // Running the same channel again on this thread must give identical samples, dither included.
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(threaded[c], Convert(settings, matrix, c, {mono}, 1000)) << c;
    // 22050 samples are half a second, which holds exactly 220 cycles of 440 Hz; the fit starts a
    // quarter second in, away from the edge.
    const auto l = rendertest::FitSine(threaded[0].data() + 11025, 22050, 440, 44100);
    const auto r = rendertest::FitSine(threaded[1].data() + 11025, 22050, 440, 44100);
    EXPECT_NEAR(l.amplitude, 0.5, 1e-4);
    EXPECT_NEAR(r.amplitude, 0.25, 1e-4);
    // The channels' dither is independent: their errors against a float conversion are unrelated.
    auto floatSettings = settings;
    floatSettings.depth.bitDepth = 32;
    std::vector<double> error[2];
    for (int c = 0; c < 2; ++c) {
        const auto exact = Convert(floatSettings, matrix, c, {mono}, 1000);
        for (size_t i = 0; i < exact.size(); ++i)
            error[c].push_back(double(threaded[c][i]) - exact[i]);
    }
    // Normalised correlation of the two error signals, between -1 and 1. For 44100 independent
    // samples it is typically near 1 / sqrt(44100) = 0.005, so 0.05 leaves room for chance, while
    // noise shared by both channels would push it far higher.
    double cross = 0, e0 = 0, e1 = 0;
    for (size_t i = 0; i < error[0].size(); ++i) {
        cross += error[0][i] * error[1][i];
        e0 += error[0][i] * error[0][i];
        e1 += error[1][i] * error[1][i];
    }
    EXPECT_LT(std::abs(cross) / std::sqrt(e0 * e1), 0.05);
}

TEST(SampleTypeConverter, PiecesOfAChannelJoinIntoOnePass)
{
    const size_t n = 100000;
    const auto left = rendertest::Sine(n, 1000, 48000, 0.6);
    const auto right = rendertest::Sine(n, 3000, 48000, 0.3);
    const auto matrix = GetConversionChannelMatrix(CreateStereoChannelLayout(), CreateMonoChannelLayout(), 50, 50);
    SampleTypeConversionSettings settings = To16BitAt44k1();
    // A 16-bit step is about 3.1e-5, thirty times the 1e-6 allowed below, so the pieces are
    // compared without reduction to 16 bits.
    settings.depth.bitDepth = 32;
    const auto whole = Convert(settings, matrix, 0, {left, right}, 8192);
    std::vector<float> joined;
    for (const ResamplingPiece& piece : PlanResamplingPieces(settings.resampling, int64_t(n), 30000)) {
        const auto row = matrix.Row(0);
        SampleTypeConverter converter(settings, std::vector<float>(row.begin(), row.end()), 0, piece);
        // The pointers start at the piece's own first input sample, not at the start of the
        // stream, and one call brings the whole piece.
        const float* sources[] = {left.data() + piece.inputBegin, right.data() + piece.inputBegin};
        const auto made = converter.Process(sources, size_t(piece.inputEnd - piece.inputBegin));
        joined.insert(joined.end(), made.begin(), made.end());
        const auto tail = converter.Finish();
        joined.insert(joined.end(), tail.begin(), tail.end());
    }
    ASSERT_EQ(joined.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i)
        ASSERT_NEAR(joined[i], whole[i], 1e-6) << i;
}

TEST(SampleTypeConverter, WritingIntoTheCallersBufferGivesTheSameSamples)
{
    // Dithered to 16 bits at another rate, in a room smaller than a call's output, and for a piece.
    const size_t n = 60000;
    const auto left = rendertest::Sine(n, 1000, 48000, 0.6);
    const auto right = rendertest::Sine(n, 3000, 48000, 0.3);
    const auto matrix = GetConversionChannelMatrix(CreateStereoChannelLayout(), CreateMonoChannelLayout(), 50, 50);
    const auto row = matrix.Row(0);
    const std::vector<float> gains(row.begin(), row.end());
    const SampleTypeConversionSettings settings = To16BitAt44k1();
    const auto pieces = PlanResamplingPieces(settings.resampling, int64_t(n), 25000);
    ASSERT_GT(pieces.size(), 1u);
    for (const std::optional<ResamplingPiece>& piece : {std::optional<ResamplingPiece>(), std::optional(pieces[1])}) {
        const size_t from = piece ? size_t(piece->inputBegin) : 0, to = piece ? size_t(piece->inputEnd) : n;
        // Two converters with equal settings take the same calls, so they must draw the same
        // dither; only the handing over of the samples differs.
        SampleTypeConverter viewed = piece ? SampleTypeConverter(settings, gains, 0, *piece)
                                           : SampleTypeConverter(settings, gains, 0);
        SampleTypeConverter written = piece ? SampleTypeConverter(settings, gains, 0, *piece)
                                            : SampleTypeConverter(settings, gains, 0);
        std::vector<float> expected, got;
        // 4096 input samples make about 3763 at 44100, so one call's output needs several rounds
        // of 700.
        std::vector<float> room(700);
        for (size_t at = from; at < to; at += 4096) {
            const size_t count = std::min<size_t>(4096, to - at);
            const float* sources[] = {left.data() + at, right.data() + at};
            const auto part = viewed.Process(sources, count);
            expected.insert(expected.end(), part.begin(), part.end());
            // What does not fit waits for the next call: drained with empty calls.
            for (size_t made = written.Process(sources, count, room); made > 0; made = written.Process(sources, 0, room))
                got.insert(got.end(), room.begin(), room.begin() + std::ptrdiff_t(made));
        }
        const auto tail = viewed.Finish();
        expected.insert(expected.end(), tail.begin(), tail.end());
        // Here the end is reached when a call returns 0, so a last part shorter than the room is
        // still appended first.
        for (size_t made = written.Finish(room); made > 0; made = written.Finish(room))
            got.insert(got.end(), room.begin(), room.begin() + std::ptrdiff_t(made));
        ASSERT_EQ(got.size(), expected.size()) << (piece ? "piece" : "whole");
        EXPECT_EQ(got, expected) << (piece ? "piece" : "whole");
    }
}
