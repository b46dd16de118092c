/*
 * Runs audio effects in their real-time and offline forms and compares the output with formulas, a
 * reference delay line or another run. Signals are planar, one vector per channel: the real-time
 * helper works in place on its own copy after preparing the filter, while the offline helper lets
 * the process pull input through a source callback and collects chunks until a render returns
 * zero. Further tests cover parameters, cloning, refused input and the factory, which is a single
 * shared instance, so effects registered by a test go into the same registry that the other tests
 * use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

using namespace zvaudiofilterhost;
using Channels = std::vector<std::vector<float>>;

// One millisecond is 48 samples at this rate. The sample counts quoted in the delay tests depend
// on it.
constexpr int kRate = 48000;

// Two channels of different tones with a little of an irregular ramp, so that a sample in the
// wrong place shows.
Channels Signal(size_t length)
{
    Channels x(2, std::vector<float>(length));
    for (size_t i = 0; i < length; ++i) {
        x[0][i] = float(0.5 * std::sin(0.01 * double(i)) + 0.001 * double(i % 97));
        x[1][i] = float(0.4 * std::cos(0.023 * double(i)) - 0.002 * double(i % 31));
    }
    return x;
}

// The pointers hold only while the vectors keep their storage. The same offset applies to each
// channel, which lets a block start in the middle of the signal.
std::vector<float*> Pointers(Channels& x, size_t at = 0)
{
    std::vector<float*> p;
    for (auto& c : x)
        p.push_back(c.data() + at);
    return p;
}

// Real time over the whole signal, in blocks of the given lengths (the last repeated).
Channels RunRealTime(AudioFilter& filter, Channels x, std::vector<size_t> blocks)
{
    EXPECT_TRUE(filter.PrepareRealTime(kRate, int(x.size())));
    // The index stops at the last entry, so {1000, 333} gives 1000, 333, 333 and so on. The list
    // must not be empty and its lengths must be positive, or the loop would not advance.
    for (size_t at = 0, b = 0; at < x[0].size(); b = std::min(b + 1, blocks.size() - 1)) {
        const size_t n = std::min(blocks[b], x[0].size() - at);
        auto p = Pointers(x, at);
        EXPECT_TRUE(filter.ProcessRealTime(p.data(), int64_t(n)));
        at += n;
    }
    return x;
}

// The callback holds a reference, so the signal must outlive both the source and the process that
// reads from it.
OfflineSource SourceOf(const Channels& x)
{
    return [&x](int64_t position, float* const* channels, int64_t count) -> int64_t {
        // A request that runs past the end gets a short count: 200 samples asked at position 0 of
        // a 100-sample signal return 100. The short-source test relies on this.
        const int64_t n = std::min<int64_t>(count, int64_t(x[0].size()) - position);
        for (size_t c = 0; c < x.size(); ++c)
            std::copy(x[c].begin() + position, x[c].begin() + position + n, channels[c]);
        return n;
    };
}

// Renders a whole offline process, `capacity` samples at a time.
Channels RenderAll(OfflineProcess& process, size_t channels, int64_t capacity)
{
    Channels out(channels);
    Channels chunk(channels, std::vector<float>(size_t(capacity)));
    // Zero is the normal end. A negative result is reported and also leaves the loop, so a failing
    // render cannot spin forever.
    for (;;) {
        auto p = Pointers(chunk);
        const int64_t n = process.Render(p.data(), capacity);
        EXPECT_GE(n, 0);
        if (n <= 0)
            break;
        // The chunk buffer is reused, and after a short render its tail still holds older samples,
        // so only the first n are appended.
        for (size_t c = 0; c < channels; ++c)
            out[c].insert(out[c].end(), chunk[c].begin(), chunk[c].begin() + n);
    }
    return out;
}

Channels RunOffline(const AudioFilter& filter, const Channels& x, int64_t capacity)
{
    auto process = filter.CreateOfflineProcess({kRate, int(x.size()), int64_t(x[0].size())}, SourceOf(x));
    EXPECT_TRUE(process);
    // An empty result makes the caller's channel count assertion fail before it indexes any
    // samples.
    if (!process)
        return {};
    EXPECT_EQ(process->GetOutputLength(), int64_t(x[0].size()));
    return RenderAll(*process, x.size(), capacity);
}

// A fatal assertion can't be used in a function that returns a value, so a missing effect is only
// reported here and callers assert the pointer again before using it.
boost::intrusive_ptr<AudioFilter> Make(const zvcore::UTF16String& id)
{
    auto filter = AudioFilterFactory::GetInstance().CreateAudioFilter(id);
    EXPECT_TRUE(filter) << zvcore::UTF16to8(id);
    return filter;
}

TEST(Amplify, SixDecibelsScalesEverySampleInBothForms)
{
    auto amplify = Make(u"hv.Amplify");
    ASSERT_TRUE(amplify);
    EXPECT_FALSE(amplify->IsOfflineProcess());
    ASSERT_TRUE(amplify->SetParameter(0, 6.0f));
    // The length is a multiple of neither block size, so both forms end on a partial block: 1815
    // samples after two of 4096, and 1007 after three of 3000.
    const Channels x = Signal(10007);
    const float gain = float(std::pow(10.0, 6.0 / 20.0));

    const Channels realTime = RunRealTime(*amplify, x, {4096});
    const Channels offline = RunOffline(*amplify, x, 3000);
    ASSERT_EQ(offline.size(), x.size());
    for (size_t c = 0; c < x.size(); ++c) {
        ASSERT_EQ(offline[c].size(), x[c].size());
        for (size_t i = 0; i < x[c].size(); ++i) {
            // The factor is about 1.995, which takes some samples past full scale (0.55 becomes
            // about 1.10), so the effect must not clip its output.
            ASSERT_FLOAT_EQ(realTime[c][i], x[c][i] * gain) << c << " " << i;
            ASSERT_FLOAT_EQ(offline[c][i], x[c][i] * gain) << c << " " << i;
        }
    }
}

// The delay line as its header describes it, in double precision.
Channels ReferenceDelay(const Channels& x, double dry, double wet, double delayMs, double feedback)
{
    // The delay must come to at least one sample. With zero, the loop below would read w[n] before
    // it is written and lose the wet part.
    const size_t d = size_t(std::llround(delayMs * kRate / 1000.0));
    Channels y(x.size(), std::vector<float>(x[0].size()));
    for (size_t c = 0; c < x.size(); ++c) {
        std::vector<double> w(x[c].size());
        for (size_t n = 0; n < x[c].size(); ++n) {
            const double delayed = n >= d ? w[n - d] : 0.0;
            // The line stores input plus feedback, while the output takes the delayed value alone.
            // With dry 0.8, wet 0.6, feedback 0.45 and 240 samples, a single 1.0 at the start
            // gives 0.8 at sample 0, 0.6 at 240 and 0.6 * 0.45 = 0.27 at 480.
            w[n] = x[c][n] + feedback * delayed;
            y[c][n] = float(dry * x[c][n] + wet * delayed);
        }
    }
    return y;
}

TEST(AnalogDelay, MatchesTheReferenceAndKeepsTheLength)
{
    auto delay = Make(u"hv.AnalogDelay");
    ASSERT_TRUE(delay);
    ASSERT_TRUE(delay->SetParameter("DryMix", 80.0));
    ASSERT_TRUE(delay->SetParameter("WetMix", 60.0));
    ASSERT_TRUE(delay->SetParameter("DelayMs", 5.0)); // 240 samples
    ASSERT_TRUE(delay->SetParameter("Feedback", 45.0));
    const Channels x = Signal(30000);
    const Channels expected = ReferenceDelay(x, 0.8, 0.6, 5.0, 0.45);

    const Channels realTime = RunRealTime(*delay, x, {1000});
    // The reference keeps its line in double precision, so a small rounding difference is allowed,
    // unlike in the tests that compare the effect with itself.
    for (size_t c = 0; c < x.size(); ++c)
        for (size_t i = 0; i < x[c].size(); ++i)
            ASSERT_NEAR(realTime[c][i], expected[c][i], 1e-5) << c << " " << i;
    // Small pieces, and one call for the whole range, which the offline form reads and processes
    // in slices of its own: the line carries over between them.
    for (int64_t capacity : {int64_t(777), int64_t(30000)}) {
        const Channels offline = RunOffline(*delay, x, capacity);
        ASSERT_EQ(offline.size(), x.size());
        for (size_t c = 0; c < x.size(); ++c) {
            ASSERT_EQ(offline[c].size(), x[c].size());
            for (size_t i = 0; i < x[c].size(); ++i)
                ASSERT_NEAR(offline[c][i], expected[c][i], 1e-5) << capacity << " " << c << " " << i;
        }
    }
}

TEST(AnalogDelay, KeepsItsStateAcrossBlocks)
{
    auto delay = Make(u"hv.AnalogDelay");
    ASSERT_TRUE(delay);
    // This is 158.4 samples, which rounds to 158, so the splits below can fall exactly on either
    // side of the delay length.
    delay->SetParameter("DelayMs", 3.3);
    const Channels x = Signal(4000);
    const Channels whole = RunRealTime(*delay, x, {x[0].size()});
    // Splits before, at, after and across the delay's length (158 samples), and many tiny blocks.
    for (const std::vector<size_t>& blocks :
         {std::vector<size_t>{1, 3999}, {157, 3843}, {158, 3842}, {159, 500}, {1000, 3000}, {7}}) {
        // Each run prepares the same filter again, which must clear the line, or the tail of the
        // previous run would leak into this one. Equality is exact because block boundaries must
        // not change the arithmetic of any sample.
        const Channels split = RunRealTime(*delay, x, blocks);
        EXPECT_EQ(split, whole) << blocks[0];
    }
    // Reset starts again as after Prepare.
    Channels again = x;
    auto p = Pointers(again);
    // The last run left its tail in the line. This path skips preparation, so the reset alone has
    // to clear it.
    delay->ResetRealTime();
    ASSERT_TRUE(delay->ProcessRealTime(p.data(), int64_t(x[0].size())));
    EXPECT_EQ(again, whole);
}

TEST(AnalogDelay, ZeroDelayAddsTheInputWithoutFeedback)
{
    auto delay = Make(u"hv.AnalogDelay");
    ASSERT_TRUE(delay);
    delay->SetParameter("DelayMs", 0.0);
    delay->SetParameter("Feedback", 100.0);
    const Channels x = Signal(100);
    const Channels y = RunRealTime(*delay, x, {33});
    // The factor is the sum of the dry and wet mixes at their defaults, so changing either default
    // changes it. Full feedback must add nothing when there is no delay.
    for (size_t i = 0; i < x[0].size(); ++i)
        EXPECT_FLOAT_EQ(y[0][i], x[0][i] * 1.5f);
}

// Amplitude of the tone at `frequency` over the second half of x.
double ToneLevel(const std::vector<float>& x, double frequency)
{
    // Correlating with both sine and cosine makes the result independent of phase, so a filter's
    // phase shift does not matter. A tone of amplitude 0.25 over N samples gives a hypotenuse of
    // 0.25 * N / 2, which the factor 2 / N turns back into 0.25.
    double s = 0, c = 0;
    // Skipping the first half leaves out the filter's settling. For the one-second test signal the
    // remaining 24000 samples hold 50 whole cycles of 100 Hz and 500 of 1 kHz, so neither tone
    // disturbs the reading of the other.
    for (size_t i = x.size() / 2; i < x.size(); ++i) {
        s += x[i] * std::sin(2 * M_PI * frequency * double(i) / kRate);
        c += x[i] * std::cos(2 * M_PI * frequency * double(i) / kRate);
    }
    return 2 * std::hypot(s, c) / double(x.size() - x.size() / 2);
}

TEST(TrackEQ, FlatPassesTheAudioAndEachBandActsOnItsRange)
{
    auto eq = Make(u"hv.TrackEQ");
    ASSERT_TRUE(eq);
    const Channels x = Signal(10007);
    // The comparison is exact, so a flat equalizer may not add even rounding noise.
    EXPECT_EQ(RunRealTime(*eq, x, {4096}), x) << "flat: untouched";

    // Two tones, 100 Hz and 1 kHz, each at 0.25.
    Channels tones(1, std::vector<float>(48000));
    for (size_t i = 0; i < tones[0].size(); ++i)
        tones[0][i] = float(0.25 * std::sin(2 * M_PI * 100.0 * double(i) / kRate) +
                            0.25 * std::sin(2 * M_PI * 1000.0 * double(i) / kRate));
    struct Row {
        const char* gain;
        const char* frequency;
        double hz;
        double at100, at1000; // expected gains in dB
    };
    // A peak on 1 kHz; a low shelf above 100 Hz; a high shelf whose corner (half the gain) is 1 kHz.
    for (const Row& row : {Row{"MidGainDb", "MidFrequencyHz", 1000, 0, 12}, Row{"LowGainDb", "LowFrequencyHz", 300, 12, 0},
                           Row{"HighGainDb", "HighFrequencyHz", 1000, 0, 6}}) {
        // A new filter for each row keeps the gain of the previous band from adding to this one.
        auto band = Make(u"hv.TrackEQ");
        ASSERT_TRUE(band->SetParameter(row.gain, 12.0));
        ASSERT_TRUE(band->SetParameter(row.frequency, row.hz));
        const Channels y = RunRealTime(*band, tones, {1000, 333});
        // A level of about 0.995 reads as 12 dB over 0.25. The 1 dB tolerance allows for the skirt
        // of a band that reaches the other tone.
        EXPECT_NEAR(20 * std::log10(ToneLevel(y[0], 100.0) / 0.25), row.at100, 1.0) << row.gain;
        EXPECT_NEAR(20 * std::log10(ToneLevel(y[0], 1000.0) / 0.25), row.at1000, 1.0) << row.gain;
        // The offline form is the real-time one.
        const Channels offline = RunOffline(*band, tones, 4000);
        // The clone brings the settings without the audio state of the run above. Its blocks of
        // 4096 against renders of 4000 also show that the result does not depend on how the signal
        // is cut.
        ASSERT_EQ(offline, RunRealTime(*band->Clone(), tones, {4096})) << row.gain;
    }
}

TEST(AudioFilter, ParametersByIndexFollowTheDescriptorsOrder)
{
    auto delay = Make(u"hv.AnalogDelay");
    ASSERT_TRUE(delay);
    const auto& parameters = delay->GetDescriptor().GetParameters();
    ASSERT_EQ(delay->GetParameterCount(), int(parameters.size()));
    // Values of 10, 20, 30 and so on differ for each parameter, so two swapped indexes show. They
    // must lie inside the parameters' ranges, because setting clamps and the readback would then
    // differ.
    for (int i = 0; i < delay->GetParameterCount(); ++i)
        ASSERT_TRUE(delay->SetParameter(i, float(10 * (i + 1))));
    for (int i = 0; i < delay->GetParameterCount(); ++i) {
        double byName = 0;
        float byIndex = 0;
        ASSERT_TRUE(delay->GetParameter(parameters[size_t(i)].name, byName));
        ASSERT_TRUE(delay->GetParameter(i, byIndex));
        EXPECT_EQ(byName, 10.0 * (i + 1));
        EXPECT_EQ(byIndex, float(byName));
        EXPECT_EQ(delay->GetParameter(i), byIndex);
    }
    // The starting value of -1 shows that a refused read leaves the output argument untouched.
    float value = -1;
    EXPECT_FALSE(delay->GetParameter(delay->GetParameterCount(), value));
    EXPECT_FALSE(delay->GetParameter(-1, value));
    EXPECT_EQ(value, -1.0f);
    EXPECT_FALSE(delay->SetParameter(99, 1.0f));
    // This overload cannot report failure: an unknown index reads as 0, just as a parameter set to
    // zero does.
    EXPECT_EQ(delay->GetParameter(99), 0.0f);
    // Clamped to the range, as by name.
    ASSERT_TRUE(delay->SetParameter(0, 1000.0f));
    EXPECT_EQ(delay->GetParameter(0), 100.0f);
}

TEST(AudioFilter, ACloneIsIndependent)
{
    auto delay = Make(u"hv.AnalogDelay");
    ASSERT_TRUE(delay);
    delay->SetParameter("DelayMs", 2.0);
    delay->SetCurrentDuration(1234.0);
    delay->SetSelectionLeft(10.0);
    // The original has processed a block: its line holds samples the clone must not have.
    const Channels x = Signal(2000);
    Channels half = x;
    auto p = Pointers(half);
    ASSERT_TRUE(delay->PrepareRealTime(kRate, 2));
    ASSERT_TRUE(delay->ProcessRealTime(p.data(), 1000));

    auto clone = delay->Clone();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.get(), delay.get());
    EXPECT_EQ(clone->GetID(), u"hv.AnalogDelay");
    EXPECT_EQ(clone->GetCurrentDuration(), 1234.0);
    EXPECT_EQ(clone->GetSelectionLeft(), 10.0);
    // Not prepared until it is prepared itself.
    EXPECT_FALSE(clone->ProcessRealTime(p.data(), 10));

    // Changing the clone must not reach the original, which still has to read 2 ms.
    clone->SetParameter("DelayMs", 4.0);
    double ms = 0;
    delay->GetParameter("DelayMs", ms);
    EXPECT_EQ(ms, 2.0);
    // With the delay back at 2 ms, or 96 samples, and the other parameters never touched, the
    // clone and the new instance have equal settings and must agree in every sample.
    clone->SetParameter("DelayMs", 2.0);
    // A fresh instance with the same settings gives what the clone gives.
    auto fresh = Make(u"hv.AnalogDelay");
    fresh->SetParameter("DelayMs", 2.0);
    EXPECT_EQ(RunRealTime(*clone, x, {2000}), RunRealTime(*fresh, x, {2000}));
}

TEST(AudioFilter, DefaultsOfAnEffectThatDoesNotChangeTime)
{
    auto amplify = Make(u"hv.Amplify");
    ASSERT_TRUE(amplify);
    EXPECT_EQ(amplify->GetDisplayName(), u"Amplify");
    EXPECT_FALSE(amplify->IsOfflineProcess());
    EXPECT_FALSE(amplify->IsGenerator());
    EXPECT_FALSE(amplify->CanChangeDuration());
    EXPECT_EQ(amplify->GetInitialDelay(), 0);
    EXPECT_EQ(amplify->GetStartAdjust(), 0);
    EXPECT_EQ(amplify->GetCurrentDuration(), 0.0);
    EXPECT_EQ(amplify->GetSelectionLeft(), 0.0);
    // With no change of duration, both position mappings are the identity, also for positions far
    // beyond the current duration of zero.
    for (double x : {0.0, 10.5, 1e9}) {
        EXPECT_EQ(amplify->GetProcessedPosition(x), x);
        EXPECT_EQ(amplify->GetOriginalPosition(x), x);
    }
    amplify->SetCurrentDuration(-5.0);
    EXPECT_EQ(amplify->GetCurrentDuration(), 0.0);
    // NaN compares false with everything, so a plain test for negative values would let it
    // through. It has to read back as zero too.
    amplify->SetSelectionLeft(std::nan(""));
    EXPECT_EQ(amplify->GetSelectionLeft(), 0.0);
}

TEST(AudioFilter, AnEffectThatProcessesNothingHereRefusesToProcess)
{
    // Described with its parameters and presets, but its sound is not made here: no faked output.
    auto chorus = Make(u"hv.ChorusFlanger");
    ASSERT_TRUE(chorus);
    EXPECT_FALSE(chorus->PrepareRealTime(kRate, 2));
    Channels x = Signal(10);
    auto p = Pointers(x);
    EXPECT_FALSE(chorus->ProcessRealTime(p.data(), 10));
    // All three entry points refuse, and the offline one does so with a null process, so callers
    // have to check the pointer before rendering.
    EXPECT_FALSE(chorus->CreateOfflineProcess({kRate, 2, 10}, SourceOf(x)));
}

TEST(AudioFilter, RefusesFormatsItCannotTakeAndFailsOnAShortSource)
{
    auto amplify = Make(u"hv.Amplify");
    ASSERT_TRUE(amplify);
    // Each pair has one value out of range beside an ordinary one: a zero or negative rate, no
    // channels, too many channels, too high a rate.
    for (auto [rate, channels] : {std::pair{0, 2}, {-48000, 2}, {kRate, 0}, {kRate, 100000}, {100000000, 1}})
        EXPECT_FALSE(amplify->PrepareRealTime(rate, channels)) << rate << " " << channels;
    // Preparing successfully first ensures that the refusals below come from the null pointer and
    // the negative count, not from an unprepared filter.
    ASSERT_TRUE(amplify->PrepareRealTime(kRate, 2));
    EXPECT_FALSE(amplify->ProcessRealTime(nullptr, 10));
    Channels x = Signal(10);
    auto p = Pointers(x);
    EXPECT_FALSE(amplify->ProcessRealTime(p.data(), -1));

    // A source that ends before the range does is lost audio: the render fails, never pads.
    const Channels shortInput = Signal(100);
    // Creation succeeds although the source holds only 100 of the 200 declared samples, since the
    // shortage shows only when the source is read.
    auto process = amplify->CreateOfflineProcess({kRate, 2, 200}, SourceOf(shortInput));
    ASSERT_TRUE(process);
    Channels out(2, std::vector<float>(200));
    auto o = Pointers(out);
    EXPECT_EQ(process->Render(o.data(), 200), -1);
    // Failure is lasting: a second call also returns -1 and not 0, which a caller would take for a
    // normal end.
    EXPECT_EQ(process->Render(o.data(), 200), -1);
    EXPECT_FALSE(amplify->CreateOfflineProcess({kRate, 2, 200}, nullptr));
    EXPECT_FALSE(amplify->CreateOfflineProcess({kRate, 2, -1}, SourceOf(shortInput)));
}

TEST(AudioFilterFactory, MakesBuiltInAndRegisteredEffects)
{
    auto& factory = AudioFilterFactory::GetInstance();
    EXPECT_FALSE(factory.CreateAudioFilter(u"no.such.effect"));
    EXPECT_FALSE(factory.CreateAudioFilter(u""));
    // A former identifier makes the effect that replaced it.
    auto gain = factory.CreateAudioFilter(u"hv.Gain");
    ASSERT_TRUE(gain);
    EXPECT_EQ(gain->GetID(), u"hv.Amplify");
    EXPECT_EQ(utility::CreateAudioFilter(u"hv.Amplify")->GetID(), u"hv.Amplify");

    // The registered creators refer to this descriptor and can be called after the test has
    // returned, so it needs static lifetime.
    static const AudioFilterDescriptor descriptor(u"test.Effect", u"Test Effect", {}, {{"Level", 0.0, 1.0, 0.5}}, {});
    EXPECT_TRUE(factory.RegisterAudioFilter(u"test.Effect", [] { return new AudioFilter(descriptor); }));
    // An identifier already in use is refused, whether it belongs to a registered effect, a
    // built-in one or a former name that still resolves.
    EXPECT_FALSE(factory.RegisterAudioFilter(u"test.Effect", [] { return new AudioFilter(descriptor); }));
    EXPECT_FALSE(factory.RegisterAudioFilter(u"hv.Amplify", [] { return new AudioFilter(descriptor); }));
    EXPECT_FALSE(factory.RegisterAudioFilter(u"hv.Gain", [] { return new AudioFilter(descriptor); }));
    EXPECT_FALSE(factory.RegisterAudioFilter(u"", [] { return new AudioFilter(descriptor); }));
    EXPECT_FALSE(factory.RegisterAudioFilter(u"test.Empty", nullptr));
    // Registration accepts a creator that yields nothing. The failure appears later, when creating
    // the effect returns null.
    EXPECT_TRUE(factory.RegisterAudioFilter(u"test.MakesNone", [] { return nullptr; }));

    auto made = utility::CreateAudioFilter(u"test.Effect");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->GetDisplayName(), u"Test Effect");
    // The value comes from the descriptor's default of 0.5, which differs from both ends of the
    // range, 0 and 1, so a mix-up of the three would show.
    EXPECT_EQ(made->GetParameter(0), 0.5f);
    EXPECT_FALSE(factory.CreateAudioFilter(u"test.MakesNone"));
    const auto ids = factory.GetRegisteredIDs();
    EXPECT_NE(std::find(ids.begin(), ids.end(), u"test.Effect"), ids.end());
    // The list holds identifiers added by registration, so a built-in effect is absent from it
    // even though the factory can create it.
    EXPECT_EQ(std::find(ids.begin(), ids.end(), u"hv.Amplify"), ids.end());
}

} // namespace
