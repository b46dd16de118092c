// The effect renders on generated signals: a real-time filter, an offline process (stretch,
// generator), the dynamic sound removal, named processors and analyzers; what a cancel keeps and
// what each refuses.

#include <atomic>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "AudioTestSignals.h"
#include "RenderTestSupport.h"
#include "hbe/AnalyzeScanOperation.h"
#include "hbe/AudioFilterRenderOperation.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/DynamicSoundRemovalOperation.h"
#include "hbe/RenderProcessorOperation.h"
#include "hbe/spectral/BitMask.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/DynamicNoiseRemoval.h"
#include "hvc/components/DynamicNoiseRemovalCore.h"
#include "zvaudiodsp/DSPRegistry.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvcore/threads/Gate.h"

using namespace hbe;
using namespace rendertest;
using hbetest::Tag;
using zvaudiofilterhost::AudioFilter;

namespace {

// The delay and tone tests turn milliseconds and hertz into samples with this rate, so it has to
// equal the rate of the sequence those tests render.
constexpr int kRate = 48000;
constexpr int64_t kUnit = AudioSourceBlock::kDefaultBlockLength; // one block of a render of 1 or 2 channels

// Registration runs on each call, ahead of the lookup, so a test may ask for several effects in
// any order without a setup step. The tests that set parameters on the result check the pointer
// first.
boost::intrusive_ptr<AudioFilter> Make(const zvcore::UTF16String& id)
{
    hvc::components::RegisterComponents();
    return zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(id);
}

// A key with no rendered audio gives an empty vector instead of the exception at() would throw.
// The offline row of the cancel test relies on this, since it expects zero samples.
std::vector<float> Channel(const AudioSelection& audio, unsigned key)
{
    auto it = audio.find(key);
    return it == audio.end() ? std::vector<float>{} : Samples(it->second);
}

// Inverts its input and, once it has processed `holdAfter` blocks, waits at a gate, so a test can
// cancel between two blocks. Its clones share the gate and the count.
struct Hold {
    // The default is far above the number of blocks rendered here, so a Hold left as it is never
    // stops the filter at the gate.
    int64_t holdAfter = 1 << 30;
    // Atomic because the filter blocks at the gate while the test goes on running, so the counter
    // and the flag are touched from two threads.
    std::atomic<int64_t> blocks{0};
    std::atomic<bool> waiting{false};
    zvcore::threads::Gate gate;
};

// A function-local static is built once, on the first call, and lives until the program ends, so
// the descriptor outlives the filters constructed from it.
const zvaudiofilterhost::AudioFilterDescriptor& HoldDescriptor()
{
    static const zvaudiofilterhost::AudioFilterDescriptor d(u"test.Hold", u"Hold", {}, {}, {});
    return d;
}

// The same inversion serves both kinds of render. The offline flag only changes what
// IsOfflineProcess reports, so the cancel test can compare the two operations on identical
// processing.
class HoldingFilter : public AudioFilter {
public:
    HoldingFilter(std::shared_ptr<Hold> hold, bool offline)
        : AudioFilter(HoldDescriptor()), hold_(std::move(hold)), offline_(offline)
    {
    }
    // The clone gets the same Hold, so blocks are counted whichever instance the operation renders
    // with. The channel count is not carried over: a clone has to be prepared before it processes,
    // otherwise its loop runs over zero channels.
    boost::intrusive_ptr<AudioFilter> Clone() const override { return new HoldingFilter(hold_, offline_); }
    bool IsOfflineProcess() const override { return offline_; }
    // Only the channel count is kept, because inverting a sample does not depend on the rate.
    bool PrepareRealTime(int, int channels) override
    {
        channels_ = channels;
        return true;
    }
    bool ProcessRealTime(float* const* x, int64_t count) override
    {
        for (int c = 0; c < channels_; ++c)
            for (int64_t i = 0; i < count; ++i)
                x[c][i] = -x[c][i];
        // The test is for equality, so the wait happens once, in the call that brings the shared
        // count to holdAfter. With 2, the second block is inverted first and then waits; a third
        // block would pass straight through and raise the count to 3.
        if (++hold_->blocks == hold_->holdAfter) {
            // The flag goes up before the filter blocks. In the other order the test would wait
            // for a flag that cannot be set until the test itself opens the gate.
            hold_->waiting = true;
            asynctest::Poke();
            hold_->gate.PassThrough(20000);
        }
        return true;
    }

private:
    std::shared_ptr<Hold> hold_;
    bool offline_;
    int channels_ = 0;
};

// GoogleTest builds a new fixture object for each test, so a change such as the master gain set in
// one test does not reach the next.
class EffectOperations : public asynctest::AsyncFixture {
protected:
    // Two full blocks and 3000 frames more, so a render of the whole sequence crosses block edges
    // and ends in a partial block.
    boost::intrusive_ptr<AudioSourceSequence> seq = hbetest::MakeSequence(2, 2 * kUnit + 3000);
    AudioSourceChannelGroup Both() const { return seq->GetAudioSourceChannelGroup(std::vector<bool>{true, true}); }
};

} // namespace

TEST_F(EffectOperations, AmplifyRendersTheRangeExactlyFromAClone)
{
    auto amplify = Make(hvc::components::kAmplifyComponentID);
    ASSERT_TRUE(amplify && amplify->SetParameter(0, 6.0f));
    // The range begins 1000 frames in and ends 500 before the end, which makes 2 * kUnit + 1500
    // frames. Neither the start nor the length is a whole number of blocks.
    const int64_t start = 1000, length = seq->GetDuration() - 1500;
    boost::intrusive_ptr<AudioFilterRenderOperation> op(
        new AudioFilterRenderOperation(amplify, u"Applying Amplify...", u"Apply Amplify", seq, Both(), start, length));
    amplify->SetParameter(0, -20.0f); // after construction: not rendered
    // The getter hands back the very filter passed in, although the samples checked below come
    // from the settings it had at construction.
    EXPECT_EQ(op->GetAudioFilter(), amplify);
    std::vector<float> progress;
    ASSERT_TRUE(RunQueued(op, &progress));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(op->GetStart(), start);
    EXPECT_EQ(op->GetStartAdjust(), 0);
    ASSERT_EQ(op->GetFinalLength(), length);
    EXPECT_FLOAT_EQ(op->GetProgress(), 100.0f);
    // 6 dB is a factor of about 1.995. The power is taken in double and narrowed to float once,
    // because the loop below compares for exact equality and a different rounding of the gain
    // would show.
    const float gain = float(std::pow(10.0, 6.0 / 20.0));
    const AudioSelection audio = AudioOf(*op);
    for (unsigned c = 0; c < 2; ++c) {
        EXPECT_EQ(audio.at(c).GetStart(), start);
        const std::vector<float> y = Samples(audio.at(c));
        ASSERT_EQ(int64_t(y.size()), length);
        for (int64_t i = 0; i < length; ++i)
            ASSERT_EQ(y[size_t(i)], Tag(int(c), start + i) * gain) << c << " " << i;
    }
    // Counts the frames that had to be read again to find peaks; zero means the blocks already
    // carried them when the render ended.
    EXPECT_EQ(FramesScannedForPeaks(audio), 0) << "rendered blocks bring their peaks";

    // The sequence's amplify component follows its master gain (dB) and renders through the same
    // operation.
    seq->SetMasterGain(-6.0);
    boost::intrusive_ptr<AudioFilterRenderOperation> live(new AudioFilterRenderOperation(
        seq->GetAmplifyRenderingComponent(), u"", u"", seq, seq->GetAudioSourceChannelGroup(std::vector<int>{1}), 0, 100));
    // Only channel 1 is selected here, and -6 dB is a factor of about 0.501, so sample 50 must be
    // its tag times that gain.
    ASSERT_TRUE(RunQueued(live));
    const std::vector<float> y = Channel(AudioOf(*live), 1);
    ASSERT_EQ(y.size(), 100u);
    EXPECT_EQ(y[50], Tag(1, 50) * float(std::pow(10.0, -6.0 / 20.0)));
}

TEST_F(EffectOperations, ADelayKeepsItsStateFromBlockToBlock)
{
    auto delay = Make(u"hv.AnalogDelay");
    ASSERT_TRUE(delay);
    // dry 50 %, wet 40 %, 2.5 ms, feedback 30 %
    ASSERT_TRUE(delay->SetParameter(0, 50.0f) && delay->SetParameter(1, 40.0f) && delay->SetParameter(2, 2.5f) &&
                delay->SetParameter(3, 30.0f));
    // The whole sequence is rendered, so the delay line has to survive the block edges. If it were
    // cleared there, the first 120 outputs of the next block would lose their wet part.
    const int64_t length = seq->GetDuration();
    boost::intrusive_ptr<AudioFilterRenderOperation> op(
        new AudioFilterRenderOperation(delay, u"", u"", seq, Both(), 0, length));
    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    ASSERT_EQ(op->GetFinalLength(), length);
    const AudioSelection audio = AudioOf(*op);
    // 2.5 ms at 48000 Hz is 120 samples.
    const size_t d = size_t(std::llround(2.5 * kRate / 1000.0));
    for (unsigned c = 0; c < 2; ++c) {
        // This is the model's own delay line, holding the input plus 30 % of what left the line d
        // samples earlier. For example w[240] = x[240] + 0.3 * w[120], and the output there is 0.5
        // * x[240] + 0.4 * w[120]. Before sample 120 the line is silent and only the dry half is
        // heard.
        std::vector<float> w(size_t(length), 0.0f);
        const std::vector<float> y = Samples(audio.at(c));
        ASSERT_EQ(int64_t(y.size()), length);
        for (size_t i = 0; i < size_t(length); ++i) {
            const float x = Tag(int(c), int64_t(i));
            const float delayed = i >= d ? w[i - d] : 0.0f;
            w[i] = x + 0.3f * delayed;
            const float expected = 0.5f * x + 0.4f * delayed;
            // The tolerance is 1e-6 for expected values up to 1 and grows in proportion above
            // that, since float rounding grows with the size of the value.
            ASSERT_NEAR(y[i], expected, 1e-6f * std::max(1.0f, std::abs(expected))) << c << " " << i;
        }
    }
}

TEST_F(EffectOperations, AStretchChangesTheLengthAndAGeneratorInsertsItsDuration)
{
    auto stretch = Make(hvc::components::kStretchComponentID);
    ASSERT_TRUE(stretch && stretch->SetParameter(0, 200.0f));
    boost::intrusive_ptr<AudioOfflineProcessRenderOperation> op(new AudioOfflineProcessRenderOperation(
        stretch, u"", u"", seq, Both(), 1000, 1000, false, boost::function<bool()>()));
    EXPECT_EQ(op->GetAudioFilter(), stretch);
    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(op->GetStart(), 1000);
    // The length of the source range and the length of the result are separate: 1000 frames are
    // taken and, at 200 %, 2000 come out. Code that replaces the range needs both numbers.
    EXPECT_EQ(op->GetLength(), 1000);
    EXPECT_EQ(op->GetStartAdjust(), 0);
    EXPECT_EQ(op->GetFinalLength(), 2000);
    const AudioSelection stretched = AudioOf(*op);
    ASSERT_EQ(stretched.size(), 2u);
    EXPECT_EQ(stretched.at(0).GetStart(), 1000);
    EXPECT_EQ(stretched.at(1).GetLength(), 2000);

    // A tone generator at a point: its duration, starting there, and nothing read.
    auto tone = Make(hvc::components::kTonesComponentID);
    ASSERT_TRUE(tone);
    tone->SetParameter(0, 1000.0f);
    // The duration is counted in samples: 4800 gives a final length of 4800, a tenth of a second
    // at 48000 Hz.
    tone->SetCurrentDuration(4800.0);
    boost::intrusive_ptr<AudioOfflineProcessRenderOperation> gen(new AudioOfflineProcessRenderOperation(
        tone, u"", u"", seq, Both(), 1001, 0, false, boost::function<bool()>()));
    // The operation was given a length of 0, which marks a point in the sequence; the length of
    // the result comes from the generator's duration alone.
    ASSERT_TRUE(RunQueued(gen));
    ASSERT_EQ(gen->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(gen->GetLength(), 0);
    ASSERT_EQ(gen->GetFinalLength(), 4800);
    const AudioSelection generated = AudioOf(*gen);
    EXPECT_EQ(generated.at(1).GetStart(), 1001);
    const std::vector<float> y = Samples(generated.at(0));
    // One cycle of 1000 Hz takes 48 samples, so the 4800 samples hold exactly 100 cycles and no
    // partial cycle disturbs the measured amplitude. The expected level of -3 dB is about 0.708.
    EXPECT_NEAR(SineAmplitude(y, 0, 4800, 1000.0, kRate), std::pow(10.0, -3.0 / 20.0), 0.01);

    // A generator of no duration renders nothing.
    tone->SetCurrentDuration(0.0);
    boost::intrusive_ptr<AudioOfflineProcessRenderOperation> none(new AudioOfflineProcessRenderOperation(
        tone, u"", u"", seq, Both(), 10, 0, false, boost::function<bool()>()));
    // An empty result counts as a completed render, not as a failure, and it leaves no entry for
    // either channel in the selection.
    ASSERT_TRUE(RunQueued(none));
    EXPECT_EQ(none->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(none->GetFinalLength(), 0);
    EXPECT_TRUE(AudioOf(*none).empty());
}

TEST_F(EffectOperations, ACancelKeepsAPrefixOfARealTimeRenderAndNothingOfAnOfflineOne)
{
    // The kept length follows from holdAfter = 2: the real-time form keeps the two blocks already
    // processed, the offline form keeps nothing even though its filter processed the same two.
    struct Row {
        const char* name;
        bool offline;
        int64_t kept;
    } rows[] = {{"real time", false, 2 * kUnit}, {"offline", true, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto hold = std::make_shared<Hold>();
        hold->holdAfter = 2;
        boost::intrusive_ptr<AudioFilter> filter(new HoldingFilter(hold, r.offline));
        // The two operation classes are different pointer types, so one branch is cast to the
        // shared base to give the conditional expression a single type.
        AsyncSequenceRenderOperation* op =
            r.offline ? static_cast<AsyncSequenceRenderOperation*>(new AudioOfflineProcessRenderOperation(
                            filter, u"", u"", seq, Both(), 0, seq->GetDuration(), false, boost::function<bool()>()))
                      : new AudioFilterRenderOperation(filter, u"", u"", seq, Both(), 0, seq->GetDuration());
        // From here on this pointer owns the operation; op is a bare pointer and is valid only as
        // long as keep is, which is to the end of the loop body.
        AsyncOperationPtr keep(op);
        bool finished = false;
        // Connected before the operation is queued, so it cannot finish before anyone listens.
        op->ConnectToProcessingFinishedSignal([&](AsyncOperationPtr) { finished = true; }, 50);
        ASSERT_TRUE(AsyncQueueManager::Queue(keep, AsyncQueueManager::kQueue_Normal));
        // Waits until the second block sits at the gate, which puts the cancel at a known place
        // between two blocks.
        ASSERT_TRUE(asynctest::PumpUntil([&] { return hold->waiting.load(); }));
        // The cancel has to come before the gate opens. The other way round, a third block could
        // start first and the block count and kept length would vary from run to run.
        op->Cancel();
        hold->gate.Open();
        ASSERT_TRUE(asynctest::PumpUntil([&] { return finished; }));
        EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
        EXPECT_EQ(hold->blocks.load(), 2) << "no block after the cancel";
        ASSERT_EQ(op->GetFinalLength(), r.kept);
        const std::vector<float> y = Channel(AudioOf(*op), 1);
        ASSERT_EQ(int64_t(y.size()), r.kept);
        // Checks a spread of samples in steps of 997 instead of the whole prefix; with nothing
        // kept, the loop does not run.
        for (int64_t i = 0; i < r.kept; i += 997)
            ASSERT_EQ(y[size_t(i)], -Tag(1, i)) << i;
    }

    // The offline form's own stop check ends it as a cancel does.
    std::atomic<int> asked{0};
    boost::intrusive_ptr<AudioOfflineProcessRenderOperation> stopped(new AudioOfflineProcessRenderOperation(
        new HoldingFilter(std::make_shared<Hold>(), true), u"", u"", seq, Both(), 0, seq->GetDuration(), false,
        [&asked] { return ++asked > 1; }));
    // The stop check answers false the first time and true from the second on, so the render
    // begins and is then ended by the check. The filter has a Hold of its own with the default
    // count, so it never waits at a gate.
    ASSERT_TRUE(RunQueued(stopped));
    EXPECT_EQ(stopped->GetOperationStatus(), kAsyncOperationStatus_Cancelled);
    EXPECT_EQ(stopped->GetFinalLength(), 0);
}

TEST_F(EffectOperations, EffectsThatCannotRenderFailClearly)
{
    // Described by the host but processing nothing here.
    static const zvaudiofilterhost::AudioFilterDescriptor described(u"test.Described", u"Described", {}, {}, {});
    // The plain base class with a descriptor and nothing overridden. Its name, Described, is what
    // the first row looks for in the error text.
    boost::intrusive_ptr<AudioFilter> mute(new AudioFilter(described));
    auto limited = AudioSourceSequence::CreateByCopy(seq, u"", false, false);
    // The range is set on a copy, so seq stays unrestricted for the other rows.
    limited->SetSpecEditRange(0, 100, 100.0, 2000.0);
    auto stretch = Make(hvc::components::kStretchComponentID);
    // At 200 % the 100 frames of the last row would become 200, a change of length that the limit
    // to a frequency range does not allow.
    ASSERT_TRUE(stretch && stretch->SetParameter(0, 200.0f));
    struct Row {
        const char* name;
        AsyncOperationPtr op;
        const char16_t* says;
    } rows[] = {
        {"real time", new AudioFilterRenderOperation(mute, u"", u"", seq, Both(), 0, 100), u"\"Described\""},
        {"no effect", new AudioFilterRenderOperation(nullptr, u"", u"", seq, Both(), 0, 100), u"no effect"},
        {"offline, another rate",
         new AudioOfflineProcessRenderOperation(Make(hvc::components::kSoundRemovalComponentID), u"", u"", seq, Both(),
                                                0, 100, false, {}),
         u"48000 Hz"},
        {"another length inside a frequency range",
         new AudioOfflineProcessRenderOperation(stretch, u"", u"", limited, Both(), 0, 100, false, {}),
         u"frequencies"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // RunQueued succeeds even for an operation that fails: the refusal shows in the status and
        // the error text, not in the queueing.
        ASSERT_TRUE(RunQueued(r.op));
        EXPECT_EQ(r.op->GetOperationStatus(), kAsyncOperationStatus_Failed);
        // Only a fragment of the message is compared, so the wording may change as long as it
        // still names the effect or the cause.
        EXPECT_NE(r.op->GetOperationError().GetErrorText().find(r.says), std::u16string::npos)
            << zvcore::UTF16to8(r.op->GetOperationError().GetErrorText());
    }
}

namespace {

// A model of white noise of the given rms: one flat row per channel.
void FillModel(dsp::dnz::DNZDENOISE& model, int channels, double rms)
{
    // Everything from an earlier fill is dropped first, so the flags, channels and rows describe
    // this model alone.
    model = {};
    model.learned = model.ready = 1;
    model.channels = channels;
    model.sampleRate = kRate;
    model.channel.resize(size_t(channels));
    for (auto& c : model.channel) {
        c.bins = dsp::dnz::kBins;
        c.spectra = 1;
        // A bin holds power, the square of the rms. With the rms of about 0.00577 used below, each
        // value is about 3.3e-5.
        c.values.assign(size_t(dsp::dnz::kBins), float(rms * rms));
    }
}

// Gives repeatable values, uniform from -0.5 up to but not including 0.5. The state wraps modulo
// 2^32; dropping 8 bits leaves 24, which are divided by 2^24. From state 1 the next state is
// 1015568748, shifted to 3967065, which gives about -0.264. The caller owns the state and each
// call advances it.
float Noise(uint32_t& state)
{
    state = state * 1664525u + 1013904223u;
    return float(double(state >> 8) / 16777216.0 - 0.5);
}

} // namespace

TEST_F(EffectOperations, SoundRemovalTakesItsArgumentsAndRendersTheComponentsGate)
{
    // Noise, then a tone over the noise.
    const int64_t n = 96000;
    // One state per channel keeps each channel's noise the same in whatever order the channels are
    // generated, and the different seeds keep them from being identical.
    std::vector<uint32_t> states{1u, 2u};
    auto noisy = Generated(2, n, kRate, [&](int c, int64_t i) {
        const float noise = 0.02f * Noise(states[size_t(c)]);
        return i < n / 2 ? noise : noise + 0.5f * float(std::sin(2 * M_PI * 1000.0 * double(i) / kRate));
    });
    const auto group = noisy->GetAudioSourceChannelGroup(std::vector<bool>{true, true});

    hvc::components::DynamicNoiseRemovalCore core;
    // Uniform noise of width 1 has an rms of 1 / sqrt(12), so noise scaled by 0.02 has about
    // 0.00577. The model must match the level of the generated signal for the gate to tell noise
    // from tone.
    FillModel(core.GetDenoise(), 2, 0.02 / std::sqrt(12.0));
    hvc::components::DynamicNoiseRemoval removal;
    // The component is given the address of core, which is declared first and therefore destroyed
    // after it.
    removal.SetDynamicNoiseRemoval(&core);
    removal.SetParameter("ReductionDb", 30.0);
    removal.SetParameter("ThresholdDb", 5.6); // rounded to 6
    removal.SetParameter("AttackMs", 4.0);
    removal.SetParameter("ReleaseMs", 120.4);

    // The arguments in the order the document maps the parameters: 5, 7, 4, 6, 0, 0 / 2.
    auto p = [&](int index) { return int(removal.GetParameter(index) + 0.5f); };
    // These vectors own the values that modelData points into, so they have to stay in place until
    // the last operation of this test has been constructed.
    std::vector<std::vector<float>> model;
    std::vector<const float*> modelData;
    for (const auto& c : core.GetDenoise().channel)
        model.push_back(c.values);
    for (const auto& c : model)
        modelData.push_back(c.data());
    const int64_t modelLength = dsp::dnz::ModelLength(core.GetDenoise(), 2);
    boost::intrusive_ptr<DynamicSoundRemovalOperation> op(new DynamicSoundRemovalOperation(
        u"", u"", noisy, group, 0, n, modelData.data(), modelLength, p(5), p(7), p(4), p(6), p(0), p(0) / 2, 1.0f, 1.0f,
        0.0f, 1.0f, removal.GetParameter(11) >= 0.5f, 0.0f, 0));
    // The settings all have different values (6, 120, 30, 4), so two arguments passed in the wrong
    // order would show here. The frame size comes from parameter 0 and the hop is half of it,
    // 1024.
    const DynamicSoundRemovalOperation::Arguments& a = op->GetArguments();
    EXPECT_EQ(a.thresholdDb, 6);
    EXPECT_EQ(a.releaseMs, 120);
    EXPECT_EQ(a.reductionDb, 30);
    EXPECT_EQ(a.attackMs, 4);
    EXPECT_EQ(a.frameSize, 2048);
    EXPECT_EQ(a.hopSize, 1024);
    EXPECT_EQ(a.weights, (std::array<float, 4>{1.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_FALSE(a.noiseOnly);
    // The model is the operation's own copy.
    model[0].assign(model[0].size(), 1.0f);
    // The source row was just overwritten with 1.0, so the comparison with the untouched values in
    // core holds only if the operation copied the model when it was constructed.
    ASSERT_EQ(op->GetModel().size(), 2u);
    EXPECT_EQ(op->GetModel()[0], core.GetDenoise().channel[0].values);

    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    ASSERT_EQ(op->GetFinalLength(), n);

    // What the component renders with the same settings and model.
    std::vector<std::vector<float>> x(2, std::vector<float>(size_t(n)));
    for (int c = 0; c < 2; ++c)
        x[size_t(c)] = Range(*noisy, c, 0, n);
    // The reference comes from the same component object, with the same settings and core, and
    // pulls its input through the callback.
    auto reference = removal.CreateOfflineProcess(
        {kRate, 2, n}, [&x](int64_t at, float* const* channels, int64_t count) {
            // Near the end fewer frames remain than are asked for; the count is cut to what is
            // left and returned, so the copy never reads past the input.
            const int64_t m = std::min<int64_t>(count, int64_t(x[0].size()) - at);
            for (size_t c = 0; c < 2; ++c)
                std::copy_n(x[c].begin() + at, m, channels[c]);
            return m;
        });
    ASSERT_TRUE(reference);
    std::vector<std::vector<float>> expected(2, std::vector<float>(size_t(n)));
    float* planes[2] = {expected[0].data(), expected[1].data()};
    // One call may deliver fewer frames than requested, so the write position moves on by what was
    // returned. The check for a positive count also keeps a call that returns nothing from looping
    // forever.
    for (int64_t at = 0; at < n;) {
        float* here[2] = {planes[0] + at, planes[1] + at};
        const int64_t got = reference->Render(here, n - at);
        ASSERT_GT(got, 0);
        at += got;
    }
    const AudioSelection audio = AudioOf(*op);
    for (unsigned c = 0; c < 2; ++c) {
        const std::vector<float> y = Samples(audio.at(c));
        ASSERT_EQ(y.size(), size_t(n));
        // Every seventh sample is compared, and for exact equality: the operation must run the
        // very same arithmetic as the component, not merely come close.
        for (size_t i = 0; i < size_t(n); i += 7)
            ASSERT_EQ(y[i], expected[c][i]) << c << " " << i;
    }

    // Refused: no model, a frame size the gate does not use, a frequency range.
    auto limited = AudioSourceSequence::CreateByCopy(noisy, u"", false, false);
    // The mask goes on a copy, so noisy stays free of any frequency limit for the two refused
    // rows.
    limited->SetSpecEditBitMask(spectral::BitMask::Create(4, 4));
    struct Row {
        const char* name;
        AsyncOperationPtr op;
        const char16_t* says;
    } rows[] = {
        {"no model",
         new DynamicSoundRemovalOperation(u"", u"", noisy, group, 0, n, nullptr, 0, 6, 80, 20, 5, 2048, 1024, 1, 1, 0,
                                          1, false, 0, 0),
         u"model"},
        {"frame size",
         new DynamicSoundRemovalOperation(u"", u"", noisy, group, 0, n, modelData.data(), modelLength, 6, 80, 20, 5,
                                          1024, 512, 1, 1, 0, 1, false, 0, 0),
         u"2048"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(RunQueued(r.op));
        EXPECT_EQ(r.op->GetOperationStatus(), kAsyncOperationStatus_Failed);
        EXPECT_NE(r.op->GetOperationError().GetErrorText().find(r.says), std::u16string::npos);
    }
    // Limited to some frequencies, it renders the range, replacing only their content.
    boost::intrusive_ptr<DynamicSoundRemovalOperation> inRegion(
        new DynamicSoundRemovalOperation(u"", u"", limited, group, 0, n, modelData.data(), modelLength, 6, 80, 20, 5,
                                         2048, 1024, 1, 1, 0, 1, false, 0, 0));
    // Channel 0 of the model still holds the 1.0 written above, so this render's samples differ
    // from the earlier reference; only its status and length are checked.
    ASSERT_TRUE(RunQueued(inRegion));
    EXPECT_EQ(inRegion->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(inRegion->GetOperationError().GetErrorText());
    EXPECT_EQ(inRegion->GetFinalLength(), n);
}

namespace {

// Negates its input, holding the last 1000 samples back until it finishes (a look-ahead).
class NegateProcess : public dsp::DSPProcess {
public:
    std::string GetName() const override { return "test.Negate"; }
    // Emptying the held samples lets an instance start a new run without the tail of the last one.
    // Zero channels is refused.
    bool Initialize(int channels, int) override
    {
        held_.assign(size_t(channels), {});
        return channels > 0;
    }
    int64_t Process(const float* const* in, int64_t count, float* const* out) override
    {
        int64_t ready = 0;
        for (size_t c = 0; c < held_.size(); ++c) {
            for (int64_t i = 0; i < count; ++i)
                held_[c].push_back(-in[c][i]);
            // All but the newest 1000 samples may leave. Two calls of 600 show it: the first holds
            // 600 and returns 0, the second holds 1200, returns 200 and keeps 1000. Since at most
            // 1000 were held before a call, it never returns more than count. The channels grow in
            // step, so the last one's value stands for all.
            ready = std::max<int64_t>(0, int64_t(held_[c].size()) - 1000);
            std::copy_n(held_[c].begin(), ready, out[c]);
            held_[c].erase(held_[c].begin(), held_[c].begin() + ready);
        }
        return ready;
    }
    // Drains the held samples in pieces no larger than the capacity. With 1000 held and room for
    // 600, successive calls return 600, 400 and then 0, so a caller can repeat until it gets 0.
    int64_t Finish(float* const* out, int64_t capacity) override
    {
        const int64_t n = std::min<int64_t>(capacity, held_.empty() ? 0 : int64_t(held_[0].size()));
        for (size_t c = 0; c < held_.size(); ++c) {
            std::copy_n(held_[c].begin(), n, out[c]);
            held_[c].erase(held_[c].begin(), held_[c].begin() + n);
        }
        return n;
    }

private:
    std::vector<std::vector<float>> held_;
};

// Sums every sample it is given.
class SumAnalyzer : public dsp::DSPAnalyzer {
public:
    std::string GetName() const override { return "test.Sum"; }
    bool Initialize(int channels, int) override { return channels > 0; }
    // Reads the first plane only, which is the entire input for the single-channel scan below.
    // Summing in double keeps the rounding error far under the test's tolerance.
    bool Process(const float* const* x, int64_t count) override
    {
        for (int64_t i = 0; i < count; ++i)
            sum += double(x[0][i]);
        frames += count;
        return true;
    }
    // Reports failure if no frame ever arrived, so an analysis of nothing does not pass for a sum
    // of zero.
    bool Finish() override { return frames > 0; }
    // The totals are public so that the test can read them from the analyzer once the scan has
    // ended.
    double sum = 0;
    int64_t frames = 0;
};

// Carries no data: the test needs only an object whose identity it can recognise when the
// operation hands it back.
struct Blob : zvcore::utility::RefCountedObject {};

} // namespace

TEST_F(EffectOperations, ProcessorsAndAnalyzersAreMadeByName)
{
    // Both names are registered before the operations that refer to them are created; the test
    // asks for the processor object even before the operation is queued.
    dsp::RegisterProcess("test.Negate", [] { return std::make_unique<NegateProcess>(); });
    dsp::RegisterAnalyzer("test.Sum", [] { return std::make_unique<SumAnalyzer>(); });
    // Three channels with only 0 and 2 selected leave a gap. The mask must read 1, 0, 1 and the
    // result must be keyed by 0 and 2, not renumbered to 0 and 1.
    auto three = hbetest::MakeSequence(3, 2 * kUnit + 500);
    const auto group = three->GetAudioSourceChannelGroup(std::vector<int>{0, 2});

    const int64_t start = 700, length = three->GetDuration() - 900;
    boost::intrusive_ptr<RenderProcessorOperation> op(
        new RenderProcessorOperation("test.Negate", u"", u"Negate", three, group, start, length, 11, 22, true, false));
    boost::intrusive_ptr<Blob> blob(new Blob);
    // The blob and the callback are only carried by the operation here; the test checks that both
    // getters return the same objects after the render.
    op->SetParameterBlob(blob);
    auto callback = boost::intrusive_ptr<RenderProcessorOperation::CompletionCallback>(
        new RenderProcessorOperation::CompletionCallback([](dsp::DSPProcess*, bool, const std::vector<int>&,
                                                            boost::intrusive_ptr<zvcore::utility::RefCountedObject>) {}));
    op->SetCompletionCallback(callback);
    ASSERT_TRUE(op->GetDSPProcessor());
    EXPECT_EQ(op->GetDSPProcessor()->GetName(), "test.Negate");
    EXPECT_EQ(op->GetChannelMask(), (std::vector<int>{1, 0, 1}));
    ASSERT_TRUE(RunQueued(op));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed);
    EXPECT_EQ(op->GetParameterBlob(), blob);
    EXPECT_EQ(op->GetCompletionCallback(), callback);
    EXPECT_EQ(op->GetRenderStart(), start);
    EXPECT_EQ(op->GetRenderLength(), length);
    EXPECT_TRUE(op->IsAutoCrossfadeApplyAllowed());
    int64_t first = 0, second = 0;
    op->GetProcessorValues(first, second);
    EXPECT_EQ(first, 11);
    EXPECT_EQ(second, 22);
    // The process holds back its last 1000 samples, so the full length is reached only if the
    // operation also collects what Finish returns.
    ASSERT_EQ(op->GetFinalLength(), length);
    const AudioSelection audio = AudioOf(*op);
    ASSERT_EQ(audio.size(), 2u);
    for (unsigned c : {0u, 2u}) {
        const std::vector<float> y = Samples(audio.at(c));
        ASSERT_EQ(int64_t(y.size()), length);
        // Output sample i is the negated source sample at start + i, so the look-ahead must not
        // shift the audio.
        for (int64_t i = 0; i < length; ++i)
            ASSERT_EQ(y[size_t(i)], -Tag(int(c), start + i)) << c << " " << i;
    }

    boost::intrusive_ptr<AnalyzeScanOperation> scan(
        new AnalyzeScanOperation("test.Sum", u"", u"", three, three->GetAudioSourceChannelGroup(std::vector<int>{1}),
                                 10, 1000, false));
    EXPECT_EQ(scan->GetChannelMask(), (std::vector<int>{0, 1, 0}));
    ASSERT_TRUE(RunQueued(scan));
    ASSERT_EQ(scan->GetOperationStatus(), kAsyncOperationStatus_Completed);
    // An analysis produces no audio; its result stays in the analyzer, which is why the test
    // fetches that object and casts it to the concrete type.
    EXPECT_EQ(scan->GetFinalLength(), 0);
    auto* sum = dynamic_cast<SumAnalyzer*>(scan->GetDSPAnalyzer());
    ASSERT_TRUE(sum);
    double expected = 0;
    // The scan starts at 10 and is 1000 long, so it covers samples 10 to 1009.
    for (int64_t i = 10; i < 1010; ++i)
        expected += double(Tag(1, i));
    EXPECT_EQ(sum->frames, 1000);
    EXPECT_NEAR(sum->sum, expected, 1e-9);

    // Unknown names, and the spectral form of an analyzer, fail clearly.
    struct Row {
        AsyncOperationPtr op;
        const char16_t* says;
    } rows[] = {
        {new RenderProcessorOperation("no.Such", u"", u"", three, group, 0, 10, 0, 0, false, false), u"\"no.Such\""},
        {new AnalyzeScanOperation("no.Such", u"", u"", three, group, 0, 10, false), u"\"no.Such\""},
        {new AnalyzeScanOperation("test.Sum", u"", u"", three, group, 0, 10, true), u"frequencies"},
    };
    // A bad name does not throw at construction: the operation can still be queued, and the
    // failure appears when it has run.
    for (const Row& r : rows) {
        ASSERT_TRUE(RunQueued(r.op));
        EXPECT_EQ(r.op->GetOperationStatus(), kAsyncOperationStatus_Failed);
        EXPECT_NE(r.op->GetOperationError().GetErrorText().find(r.says), std::u16string::npos)
            << zvcore::UTF16to8(r.op->GetOperationError().GetErrorText());
    }
    // The spectral flag over a sequence that holds no frequency region is the plain render.
    boost::intrusive_ptr<RenderProcessorOperation> flagged(
        new RenderProcessorOperation("test.Negate", u"", u"", three, group, 0, 10, 0, 0, false, true));
    ASSERT_TRUE(RunQueued(flagged));
    ASSERT_EQ(flagged->GetOperationStatus(), kAsyncOperationStatus_Completed);
    // Ten samples are fewer than the 1000 the process holds back, so all of this output comes from
    // Finish.
    EXPECT_EQ(Channel(AudioOf(*flagged), 2)[3], -Tag(2, 3));
}
