// The remix records and filter: where a source time plays in a remix, the filter's parameters,
// the analysis of generated music and the render of a new arrangement of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GeneratedMusic.h"

#include "hvc/components/ComponentIDs.h"
#include "hvc/components/MusicRetarget.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

using hvc::components::MusicRetargetResults;
using Rational = MusicRetargetResults::Rational;

TEST(MusicRetargetResults, ASourceTimePlaysWhereverASegmentHoldsIt)
{
    // [0, 2) of the source, then [1, 4), then [10, 11): 1.5 s plays twice, 5 s never.
    const MusicRetargetResults results({{Rational(0), Rational(2), Rational(1, 10)},
                                        {Rational(1), Rational(3), Rational(1, 10)},
                                        {Rational(10), Rational(1), Rational(1, 10)}});
    EXPECT_EQ(results.GetDuration(), Rational(6));
    struct Case {
        Rational source;
        std::vector<Rational> remixed;
    } cases[] = {
        {Rational(3, 2), {Rational(3, 2), Rational(5, 2)}},
        {Rational(0), {Rational(0)}},
        {Rational(2), {Rational(3)}}, // a segment's end belongs to the next one that holds it
        {Rational(5), {}},
        {Rational(21, 2), {Rational(11, 2)}},
        {Rational(-1), {}},
    };
    std::vector<Rational> out{Rational(99)};
    for (const Case& c : cases) {
        results.RemapTime(c.source, out);
        EXPECT_EQ(out, c.remixed) << c.source;
    }
    const MusicRetargetResults copy(results);
    EXPECT_EQ(copy, results);
}

TEST(MusicRetarget, TheFactoryMakesItWithThirteenParametersAndItNeedsASource)
{
    const auto filter = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(
        hvc::components::kMusicRetargetComponentID);
    auto* remix = dynamic_cast<hvc::components::MusicRetarget*>(filter.get());
    ASSERT_TRUE(remix);
    EXPECT_EQ(remix->GetParameterCount(), hvc::components::MusicRetarget::kParameterCount);
    for (int i = 0; i < hvc::components::MusicRetarget::kParameterCount; ++i)
        EXPECT_TRUE(remix->GetParameterInfo(i)) << i;
    EXPECT_FALSE(remix->GetParameterInfo(13));
    EXPECT_TRUE(remix->IsOfflineProcess());
    EXPECT_FALSE(remix->CreateOfflineProcess(zvaudiofilterhost::OfflineFormat(48000, 2, 48000), {}));
    EXPECT_FALSE(remix->CreateOfflineProcess(zvaudiofilterhost::OfflineFormat(0, 2, 48000), [](int64_t, float* const*, int64_t) { return int64_t(0); }));

    // The records go with a copy.
    remix->SetRetargetData(new hvc::components::MusicRetargetData(true));
    remix->SetRetargetResults(std::make_shared<MusicRetargetResults>());
    const auto clone = remix->Clone();
    auto* copy = dynamic_cast<hvc::components::MusicRetarget*>(clone.get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetRetargetData(), remix->GetRetargetData());
    EXPECT_EQ(copy->GetRetargetResults(), remix->GetRetargetResults());
}

using hvc::components::MusicRetarget;
using hvc::components::MusicRetargetData;

constexpr int kRate = 44100;

boost::intrusive_ptr<MusicRetarget> MakeRemix()
{
    const auto filter = zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(
        hvc::components::kMusicRetargetComponentID);
    return dynamic_cast<MusicRetarget*>(filter.get());
}

zvaudiofilterhost::OfflineSource SourceOf(const std::vector<std::vector<float>>& audio)
{
    return [&audio](int64_t position, float* const* channels, int64_t count) -> int64_t {
        const int64_t length = int64_t(audio[0].size());
        const int64_t n = std::min(count, length - position);
        if (n <= 0)
            return 0;
        for (size_t c = 0; c < audio.size(); ++c)
            std::copy_n(audio[c].begin() + position, n, channels[c]);
        return n;
    };
}

/// Runs the filter's offline process over the audio; false when it could not be made.
bool RunProcess(MusicRetarget& remix, const std::vector<std::vector<float>>& audio, std::vector<std::vector<float>>* out)
{
    const zvaudiofilterhost::OfflineFormat format(kRate, int(audio.size()), int64_t(audio[0].size()));
    auto process = remix.CreateOfflineProcess(format, SourceOf(audio));
    if (!process)
        return false;
    std::vector<std::vector<float>> rendered(audio.size(), std::vector<float>(size_t(process->GetOutputLength())));
    int64_t at = 0;
    std::vector<float*> planes(audio.size());
    while (at < process->GetOutputLength()) {
        for (size_t c = 0; c < audio.size(); ++c)
            planes[c] = rendered[c].data() + at;
        const int64_t n = process->Render(planes.data(), std::min<int64_t>(4096, process->GetOutputLength() - at));
        if (n <= 0)
            return false;
        at += n;
    }
    if (out)
        *out = std::move(rendered);
    return true;
}

/// The analysis of the audio through a remix filter's offline process (parameter 5 = 1).
boost::intrusive_ptr<MusicRetargetData> Analyse(const std::vector<std::vector<float>>& audio)
{
    const auto remix = MakeRemix();
    remix->SetParameter(5, 1.0f);
    if (!RunProcess(*remix, audio, nullptr))
        return nullptr;
    return remix->GetRetargetData();
}

/// Seconds from the nearest beat of the generated grid.
double OffGrid(const Rational& seconds)
{
    const double t = boost::rational_cast<double>(seconds);
    return std::abs(t - std::round(t / hvtest::kMusicBeatSeconds) * hvtest::kMusicBeatSeconds);
}

class MusicRetargetMusic : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        music_ = new std::vector<std::vector<float>>(hvtest::GenerateMusic(kRate, 64.0));
        analysis_ = Analyse(*music_).detach();
    }
    static void TearDownTestSuite()
    {
        delete music_;
        intrusive_ptr_release(analysis_);
    }
    static std::vector<std::vector<float>>* music_;
    static MusicRetargetData* analysis_;
};

std::vector<std::vector<float>>* MusicRetargetMusic::music_ = nullptr;
MusicRetargetData* MusicRetargetMusic::analysis_ = nullptr;

TEST_F(MusicRetargetMusic, TheAnalysisFindsTheBeatsOfTheGridAndTheirFeatures)
{
    ASSERT_TRUE(analysis_);
    EXPECT_TRUE(analysis_->IsValid());
    EXPECT_NEAR(analysis_->GetTempo(), 120.0, 2.0);
    const auto& beats = analysis_->GetBeats();
    EXPECT_GE(beats.size(), 120u);
    for (const MusicRetargetData::Beat& beat : beats)
        EXPECT_LT(OffGrid(Rational(beat.position, kRate)), 0.010) << beat.position;
    // Beats a section (eight beats) apart have the same chord, unlike the next section's.
    const auto chromaDistance = [&](size_t a, size_t b) {
        double sum = 0.0;
        for (int i = 0; i < MusicRetargetData::kChromaBins; ++i)
            sum += std::pow(beats[a].chroma[i] - beats[b].chroma[i], 2.0);
        return sum;
    };
    ASSERT_GT(beats.size(), 40u);
    EXPECT_LT(chromaDistance(20, 52), chromaDistance(20, 28));

    // The same input, the same analysis; and it comes back from its text whole.
    const auto again = Analyse(*music_);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Serialize(), analysis_->Serialize());
    const auto read = MusicRetargetData::Deserialize(analysis_->Serialize());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Serialize(), analysis_->Serialize());
}

TEST(MusicRetargetAnalysis, SilenceHasNoBeatsAndIsNotValid)
{
    const std::vector<std::vector<float>> silence(2, std::vector<float>(size_t(4 * kRate), 0.0f));
    const auto data = Analyse(silence);
    ASSERT_TRUE(data);
    EXPECT_FALSE(data->IsValid());
    EXPECT_TRUE(data->GetBeats().empty());
    // A render without a valid analysis cannot be made.
    const auto remix = MakeRemix();
    remix->SetRetargetData(data);
    remix->SetParameter(0, 2.0f);
    EXPECT_FALSE(RunProcess(*remix, silence, nullptr));
}

TEST(MusicRetargetAnalysis, DamagedTextIsNoAnalysis)
{
    MusicRetargetData data(true);
    MusicRetargetData::Beat beat;
    beat.position = 10;
    data.SetAnalysis(kRate, 100, 120.0, {beat});
    const std::string good = data.Serialize();
    ASSERT_TRUE(MusicRetargetData::Deserialize(good));
    std::string beyond = good;
    beyond.replace(beyond.size() - 2 * (8 + 4 * 25), 2, "ff"); // the beat's position past the range
    for (const std::string& text : {std::string(), std::string("zz"), good.substr(0, good.size() - 2),
                                    good.substr(0, good.size() - 1), good + "00", beyond})
        EXPECT_FALSE(MusicRetargetData::Deserialize(text)) << text.size();

    // A range past the farthest time a file gives is no analysis either.
    const auto ofLength = [](int64_t length) {
        MusicRetargetData at(true);
        at.SetAnalysis(kRate, length, 120.0, {});
        return MusicRetargetData::Deserialize(at.Serialize());
    };
    const auto farthest = ofLength(int64_t(1) << 53);
    ASSERT_TRUE(farthest);
    EXPECT_EQ(farthest->GetLength(), int64_t(1) << 53);
    EXPECT_FALSE(ofLength((int64_t(1) << 53) + 1));
    EXPECT_FALSE(ofLength(INT64_MAX));
}

struct RenderCase {
    double target;
    bool startAtBeginning;
    bool endAtEnd;
};

class MusicRetargetRender : public MusicRetargetMusic, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(MusicRetargetRender, TheRemixLastsTheTargetWithinTheSlackAndJumpsOnBeats)
{
    ASSERT_TRUE(analysis_ && analysis_->IsValid());
    const RenderCase c = GetParam();
    const auto render = [&](std::vector<std::vector<float>>* out) {
        const auto remix = MakeRemix();
        remix->SetRetargetData(analysis_);
        remix->SetParameter(0, float(c.target));
        remix->SetParameter(1, 1.0f);
        remix->SetParameter(2, c.startAtBeginning ? 1.0f : 0.0f);
        remix->SetParameter(3, c.endAtEnd ? 1.0f : 0.0f);
        EXPECT_TRUE(RunProcess(*remix, *music_, out));
        return remix->GetRetargetResults();
    };
    std::vector<std::vector<float>> rendered;
    const auto results = render(&rendered);
    ASSERT_TRUE(results && !results->Empty());
    const double length = boost::rational_cast<double>(results->GetDuration());
    EXPECT_NEAR(length, c.target, 1.0);
    EXPECT_EQ(int64_t(rendered[0].size()), results->GetDuration().numerator() * kRate / results->GetDuration().denominator());
    const auto& segments = results->GetSegments();
    if (c.startAtBeginning && c.endAtEnd)
        EXPECT_GT(segments.size(), 1u); // at least one jump
    for (size_t i = 0; i < segments.size(); ++i) {
        const Rational end = segments[i].sourceStart + segments[i].duration;
        if (i > 0 || !c.startAtBeginning)
            EXPECT_LT(OffGrid(segments[i].sourceStart), 0.010) << i;
        if (i + 1 < segments.size() || !c.endAtEnd)
            EXPECT_LT(OffGrid(end), 0.010) << i;
        EXPECT_GT(segments[i].crossfade, Rational(0));
    }
    if (c.startAtBeginning)
        EXPECT_EQ(segments.front().sourceStart, Rational(0));
    if (c.endAtEnd)
        EXPECT_EQ(segments.back().sourceStart + segments.back().duration, Rational(64));

    // Where a source time plays: the render there matches the source there (the peak of their
    // cross-correlation within one block).
    const MusicRetargetResults::Segment& second = segments[segments.size() > 1 ? 1 : 0];
    const Rational source = second.sourceStart + second.duration / 2;
    std::vector<Rational> where;
    results->RemapTime(source, where);
    ASSERT_FALSE(where.empty());
    const int64_t from = source.numerator() * kRate / source.denominator();
    const int64_t to = where[0].numerator() * kRate / where[0].denominator();
    constexpr int64_t window = 4096, block = 512, reach = 8192;
    double best = -1e300;
    int64_t bestLag = 0;
    for (int64_t lag = -reach; lag <= reach; lag += 8) {
        double sum = 0.0;
        for (int64_t i = 0; i < window; ++i) {
            const int64_t r = to + lag + i;
            if (r >= 0 && r < int64_t(rendered[0].size()))
                sum += double((*music_)[0][size_t(from + i)]) * rendered[0][size_t(r)];
        }
        if (sum > best) {
            best = sum;
            bestLag = lag;
        }
    }
    EXPECT_LE(std::abs(bestLag), block);

    // The same input, the same results.
    EXPECT_EQ(*render(nullptr), *results);
}

INSTANTIATE_TEST_SUITE_P(Targets, MusicRetargetRender,
                         ::testing::Values(RenderCase{30.0, true, true}, RenderCase{30.0, false, false},
                                           RenderCase{100.0, true, true}));

TEST_F(MusicRetargetMusic, PrecomputedResultsAreRenderedWithoutASearch)
{
    const auto remix = MakeRemix();
    const auto results = std::make_shared<MusicRetargetResults>(std::vector<MusicRetargetResults::Segment>{
        {Rational(0), Rational(2), Rational(1, 16)}, {Rational(8), Rational(1), Rational(1, 16)}});
    remix->SetRetargetResults(results);
    remix->SetParameter(11, 1.0f);
    std::vector<std::vector<float>> rendered;
    ASSERT_TRUE(RunProcess(*remix, *music_, &rendered));
    ASSERT_EQ(rendered[0].size(), size_t(3 * kRate));
    EXPECT_EQ(remix->GetRetargetResults(), results);
    // Away from the crossfade the render is the source.
    EXPECT_EQ(rendered[0][size_t(kRate)], (*music_)[0][size_t(kRate)]);
    EXPECT_EQ(rendered[1][size_t(5 * kRate / 2)], (*music_)[1][size_t(17 * kRate / 2)]);
}

/// A beat of the same kick every half second: any two beats are the same sound.
std::vector<std::vector<float>> Kicks(double seconds)
{
    std::vector<std::vector<float>> audio(2, std::vector<float>(size_t(seconds * kRate)));
    const int64_t beat = kRate / 2;
    for (size_t i = 0; i < audio[0].size(); ++i) {
        const double t = double(int64_t(i) % beat) / kRate;
        const float kick = float(0.9 * std::exp(-t * 30.0) * std::sin(2 * M_PI * 60.0 * t));
        audio[0][i] = audio[1][i] = kick;
    }
    return audio;
}

/// The largest magnitude of the channel in [from, to).
float Peak(const std::vector<float>& channel, size_t from, size_t to)
{
    float peak = 0;
    for (size_t i = from; i < to && i < channel.size(); ++i)
        peak = std::max(peak, std::fabs(channel[i]));
    return peak;
}

double Rms(const std::vector<float>& channel, size_t from, size_t to)
{
    double sum = 0;
    for (size_t i = from; i < to; ++i)
        sum += double(channel[i]) * channel[i];
    return std::sqrt(sum / double(to - from));
}

// A join whose two sides are the same sound (a beat onto the same beat) is crossfaded at equal
// gain: the kick at the join peaks as the kicks elsewhere do, not 3 dB above them.
TEST(MusicRetargetJoin, CoherentSidesAreJoinedNoLouderThanEither)
{
    const std::vector<std::vector<float>> kicks = Kicks(8.0);
    const auto remix = MakeRemix();
    // From 2 s on, the source from 4 s: the join at 2 s falls on a beat of both sides.
    remix->SetRetargetResults(std::make_shared<MusicRetargetResults>(std::vector<MusicRetargetResults::Segment>{
        {Rational(0), Rational(2), Rational(1, 4)}, {Rational(4), Rational(2), Rational(1, 4)}}));
    remix->SetParameter(11, 1.0f);
    std::vector<std::vector<float>> rendered;
    ASSERT_TRUE(RunProcess(*remix, kicks, &rendered));
    const float elsewhere = Peak(kicks[0], 0, kicks[0].size());
    const size_t join = size_t(2 * kRate), half = size_t(kRate / 8);
    const float atJoin = Peak(rendered[0], join - half, join + half);
    EXPECT_LE(atJoin, elsewhere * 1.001f) << "the join peaks at " << atJoin << " against " << elsewhere;
    EXPECT_GE(atJoin, elsewhere * 0.99f);
    EXPECT_LE(Peak(rendered[0], 0, rendered[0].size()), elsewhere * 1.001f);
}

// Sides that are unrelated sounds (noise onto other noise) keep an equal-power crossfade: the
// join is as loud as either side, not 3 dB quieter as at equal gain.
TEST(MusicRetargetJoin, UnrelatedSidesKeepTheirPowerThroughTheJoin)
{
    std::vector<std::vector<float>> noise(2, std::vector<float>(size_t(8 * kRate)));
    uint32_t x = 12345;
    for (auto& channel : noise)
        for (float& v : channel)
            v = float(int32_t(x = x * 1664525u + 1013904223u)) / 4.3e9f;
    const auto remix = MakeRemix();
    remix->SetRetargetResults(std::make_shared<MusicRetargetResults>(std::vector<MusicRetargetResults::Segment>{
        {Rational(0), Rational(2), Rational(1, 2)}, {Rational(5), Rational(2), Rational(1, 2)}}));
    remix->SetParameter(11, 1.0f);
    std::vector<std::vector<float>> rendered;
    ASSERT_TRUE(RunProcess(*remix, noise, &rendered));
    const size_t join = size_t(2 * kRate), quarter = size_t(kRate / 16);
    const double level = Rms(noise[0], 0, size_t(2 * kRate));
    // The middle of the crossfade, where equal gain would lose the most.
    EXPECT_NEAR(Rms(rendered[0], join - quarter, join + quarter), level, 0.1 * level);
}

} // namespace

