// The spectral forms of the render operations on generated tones: the spectral edit over a band,
// its inverse, a mask and its log axis; spectral copy, invert, normalize and mix paste; the
// spectral interface under a reverse; and repair.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "AudioTestSignals.h"
#include "RenderTestSupport.h"
#include "hbe/AudioFilterRenderOperation.h"
#include "hbe/AudioOfflineProcessRenderOperation.h"
#include "hbe/AudioSourceChannelGroupSpectralInterface.h"
#include "hbe/CopyRenderOperation.h"
#include "hbe/InvertRenderOperation.h"
#include "hbe/MixPasteRenderOperation.h"
#include "hbe/NormalizeRenderOperation.h"
#include "hbe/RepairRenderOperation.h"
#include "hbe/ReverseRenderOperation.h"
#include "hbe/SpecEditRenderOperation.h"
#include "hbe/TypicalAudioDestination.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/pk/PeakChannel.h"
#include "hbe/spectral/BitMask.h"
#include "hvc/components/ComponentIDs.h"
#include "zvaudiodsp/spectral/Stft.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

using namespace hbe;
using namespace rendertest;

namespace {

constexpr int kRate = 48000;
// The edits cover the middle second of three.
constexpr int64_t kStart = kRate, kLength = kRate, kEnd = kStart + kLength;
const int64_t kFrame = dsp::spectral::StftFrameSize(kRate);

double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-30)); }

double Tone(double hz, double amplitude, int64_t i, double phase = 0.0)
{
    return amplitude * std::sin(2 * M_PI * hz * double(i) / kRate + phase);
}

// 500 Hz and 5 kHz at -12 dBFS each on one channel (or two), three seconds.
boost::intrusive_ptr<AudioSourceSequence> TwoTones(int channels = 1, double amplitude = 0.25)
{
    return Generated(channels, 3 * kRate, kRate, [amplitude](int, int64_t i) {
        return float(Tone(500.0, amplitude, i) + Tone(5000.0, amplitude, i, 0.3));
    });
}

AudioSourceChannelGroup AllOf(const AudioSourceSequence& s)
{
    return s.GetAudioSourceChannelGroup(std::vector<bool>(size_t(s.GetChannelCount()), true));
}

// Runs an operation that must complete; its audio of channel `key`.
std::vector<float> Rendered(const boost::intrusive_ptr<AsyncSequenceRenderOperation>& op, unsigned key = 0)
{
    EXPECT_TRUE(RunQueued(op));
    EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    const AudioSelection audio = AudioOf(*op);
    return audio.count(key) ? Samples(audio.at(key)) : std::vector<float>{};
}

// The sequence with an operation's audio written over it.
boost::intrusive_ptr<AudioSourceSequence> Applied(const boost::intrusive_ptr<AudioSourceSequence>& s,
                                                  const AsyncSequenceRenderOperation& op)
{
    auto copy = AudioSourceSequence::CreateByCopy(s, u"", false, false);
    copy->AddAudio(AudioOf(op), true);
    copy->SetSpecEditBitMask(s->GetSpecEditBitMask());
    int64_t start = 0, length = 0;
    double low = 0, high = 0;
    if (s->GetSpecEditRange(start, length, low, high))
        copy->SetSpecEditRange(start, length, low, high);
    copy->SetInverseFrequencies(s->GetInverseFrequencies());
    return copy;
}

// Level change of a tone over [from, from + count) of `out` (positions from `outStart`) against the
// level it had, in dB. Windows hold whole periods of both tones.
double Change(const std::vector<float>& out, int64_t outStart, int64_t from, int64_t count, double hz,
              double amplitude = 0.25)
{
    return Db(SineAmplitude(out, size_t(from - outStart), size_t(count), hz, kRate) / amplitude);
}

// The largest difference over [from, to) relative to the reference's RMS there, in dB.
double ErrorDb(const std::vector<float>& x, const std::vector<float>& reference, size_t from, size_t to)
{
    double error = 0.0, power = 0.0;
    for (size_t i = from; i < to; ++i) {
        error = std::max(error, std::abs(double(x[i]) - reference[i]));
        power += double(reference[i]) * reference[i];
    }
    return Db(error / std::sqrt(power / double(to - from)));
}

class SpectralOperations : public asynctest::AsyncFixture {
protected:
    boost::intrusive_ptr<AudioSourceSequence> seq = TwoTones();

    void SetUp() override { seq->SetSpecEditRange(kStart, kLength, 2000.0, 10000.0); }

    boost::intrusive_ptr<SpecEditRenderOperation> SpecEdit(bool invert, bool logMode = false)
    {
        boost::intrusive_ptr<SpecEditRenderOperation> op(
            new SpecEditRenderOperation(u"Spectral Editing...", u"Spectral Edit", seq, AllOf(*seq), kStart, kLength));
        op->Initialize(invert, logMode);
        return op;
    }
};

// Mid-range windows of 14400 samples: 150 periods of 500 Hz, 1500 of 5 kHz.
constexpr int64_t kWindow = 14400;
constexpr int64_t kMiddle = kStart + (kLength - kWindow) / 2;

} // namespace

TEST_F(SpectralOperations, SilenceOfABandRemovesItOnlyInsideTheRange)
{
    auto op = SpecEdit(true);
    EXPECT_TRUE(op->GetInvert());
    const std::vector<float> out = Rendered(op);
    // Only the range is rendered: what lies outside it is not touched.
    EXPECT_EQ(op->GetStart(), kStart);
    ASSERT_EQ(int64_t(out.size()), kLength);
    EXPECT_EQ(AudioOf(*op).at(0).GetStart(), kStart);
    EXPECT_LT(Change(out, kStart, kMiddle, kWindow, 5000.0), -60.0);
    EXPECT_NEAR(Change(out, kStart, kMiddle, kWindow, 500.0), 0.0, 0.1);
}

TEST_F(SpectralOperations, TheInverseAndKeepingOnlyActWhereTheyShould)
{
    struct Case {
        const char* what;
        bool inverse, invert;
        double fiveKHz, fiveHundred; // the change expected: 0 kept, -inf removed
    } cases[] = {
        {"inverse removed: the other frequencies go", true, true, 0.0, -INFINITY},
        {"kept only: the band stays alone", false, false, 0.0, -INFINITY},
        {"inverse kept only: the band goes", true, false, -INFINITY, 0.0},
    };
    for (const Case& c : cases) {
        seq->SetInverseFrequencies(c.inverse);
        const std::vector<float> out = Rendered(SpecEdit(c.invert));
        ASSERT_EQ(int64_t(out.size()), kLength);
        for (auto [hz, expected] : {std::pair{5000.0, c.fiveKHz}, std::pair{500.0, c.fiveHundred}}) {
            const double change = Change(out, kStart, kMiddle, kWindow, hz);
            if (std::isinf(expected))
                EXPECT_LT(change, -60.0) << c.what << " " << hz;
            else
                EXPECT_NEAR(change, 0.0, 0.1) << c.what << " " << hz;
        }
    }
}

TEST_F(SpectralOperations, AMaskOverHalfTheRangeActsOnlyOnItsCells)
{
    // 500 Hz rows; the band's rows set in the first half of the range's columns only.
    auto mask = spectral::BitMask::Create(94, 48);
    ASSERT_TRUE(mask);
    for (int64_t column = 0; column < 47; ++column)
        for (int32_t row = 4; row < 20; ++row)
            mask->Set(column, row, true);
    seq->SetSpecEditBitMask(mask);
    const std::vector<float> out = Rendered(SpecEdit(true));
    const int64_t firstHalf = kStart + 2400, secondHalf = kStart + 28800;
    EXPECT_LT(Change(out, kStart, firstHalf, kWindow, 5000.0), -60.0);
    EXPECT_NEAR(Change(out, kStart, secondHalf, kWindow, 5000.0), 0.0, 0.1);
    for (int64_t at : {firstHalf, secondHalf})
        EXPECT_NEAR(Change(out, kStart, at, kWindow, 500.0), 0.0, 0.1);

    // On a log axis (20 Hz to Nyquist, ten rows) row 7 holds 2.86 to 5.82 kHz; on the even axis
    // it lies at 16.8 to 19.2 kHz, away from both tones.
    seq->SetSpecEditRange(kStart, kLength, 0.0, 24000.0);
    auto rows = spectral::BitMask::Create(94, 10);
    for (int64_t column = 0; column < 94; ++column)
        rows->Set(column, 7, true);
    seq->SetSpecEditBitMask(rows);
    const std::vector<float> logAxis = Rendered(SpecEdit(true, true));
    EXPECT_LT(Change(logAxis, kStart, kMiddle, kWindow, 5000.0), -60.0);
    EXPECT_NEAR(Change(logAxis, kStart, kMiddle, kWindow, 500.0), 0.0, 0.1);
    const std::vector<float> evenAxis = Rendered(SpecEdit(true, false));
    EXPECT_NEAR(Change(evenAxis, kStart, kMiddle, kWindow, 5000.0), 0.0, 0.1);
}

TEST_F(SpectralOperations, ARegionOfEveryFrequencyIsExact)
{
    seq->ClearSpecEditRange();
    // Removed: silence, no samples; kept: the same blocks.
    auto removed = SpecEdit(true);
    ASSERT_TRUE(RunQueued(removed));
    const AudioSelection silence = AudioOf(*removed);
    for (const auto& ref : silence.at(0).GetBlocks())
        EXPECT_FALSE(ref.block);
    EXPECT_EQ(GetSelectionLength(AudioOf(*removed)), kLength);
    auto kept = SpecEdit(false);
    ASSERT_TRUE(RunQueued(kept));
    EXPECT_EQ(Samples(AudioOf(*kept).at(0)), Range(*seq, 0, kStart, kLength));
}

TEST_F(SpectralOperations, SpectralCopyKeepsTheRegionsContentAndMixesIntoSilenceAsIt)
{
    boost::intrusive_ptr<CopyRenderOperation> copy(
        new CopyRenderOperation(u"", u"", seq, AllOf(*seq), kStart, kLength, true));
    const std::vector<float> content = Rendered(copy);
    ASSERT_EQ(int64_t(content.size()), kLength);
    EXPECT_NEAR(Change(content, kStart, kMiddle, kWindow, 5000.0), 0.0, 0.1);
    EXPECT_LT(Change(content, kStart, kMiddle, kWindow, 500.0), -60.0);
    // The region's content is what the spectral edit keeps.
    EXPECT_EQ(content, Rendered(SpecEdit(false)));

    // Mixed (overlap, both at full volume) into silence, it stays what it was.
    auto silence = Generated(1, 3 * kRate, kRate, [](int, int64_t) { return 0.0f; });
    boost::intrusive_ptr<MixPasteRenderOperation> mix(new MixPasteRenderOperation(
        u"", u"", silence, AllOf(*silence), kStart, kLength, kLength, 1.0, 1.0, false, 1, false, 0.0, 1));
    ASSERT_TRUE(mix->SetCopiedAudio(AudioSourceSequence::Create(u"", AudioOf(*copy), pliox::kAudioSampleType_32BitFloat)));
    const std::vector<float> mixed = Rendered(mix);
    ASSERT_EQ(mixed.size(), content.size());
    for (size_t i = 0; i < mixed.size(); ++i)
        ASSERT_NEAR(mixed[i], content[i], 1e-7) << i;
}

TEST_F(SpectralOperations, SpectralInvertTwiceIsTheIdentityAwayFromTheEnds)
{
    boost::intrusive_ptr<InvertRenderOperation> once(
        new InvertRenderOperation(u"", u"", seq, AllOf(*seq), kStart, kLength, true));
    const std::vector<float> negated = Rendered(once);
    // The band's tone turned over, the other left as it was.
    const std::vector<float> in = Range(*seq, 0, kStart, kLength);
    double turned = 0;
    for (int64_t i = kMiddle - kStart; i < kMiddle - kStart + kWindow; ++i)
        turned += std::abs(negated[size_t(i)] - (Tone(500.0, 0.25, kStart + i) - Tone(5000.0, 0.25, kStart + i, 0.3)));
    EXPECT_LT(turned / double(kWindow), 1e-4);

    auto onceApplied = Applied(seq, *once);
    boost::intrusive_ptr<InvertRenderOperation> twice(
        new InvertRenderOperation(u"", u"", onceApplied, AllOf(*onceApplied), kStart, kLength, true));
    const std::vector<float> back = Rendered(twice);
    // Within a frame of each end the windowed edit fades in and out, so it is not exact there.
    EXPECT_LT(ErrorDb(back, in, size_t(kFrame), size_t(kLength - kFrame)), -80.0);
}

TEST_F(SpectralOperations, SpectralNormalizeMeasuresAndScalesOnlyTheRegionsContent)
{
    seq = TwoTones(2, 0.1);
    SetUp();
    boost::intrusive_ptr<NormalizeRenderOperation> op(new NormalizeRenderOperation(
        u"", u"", seq, AllOf(*seq), kStart, kLength, true, 50.0, false, 0.0, true, true));
    std::vector<float> progress;
    ASSERT_TRUE(RunQueued(op, &progress));
    ASSERT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    for (unsigned c : {0u, 1u}) {
        const std::vector<float> out = Samples(AudioOf(*op).at(c));
        ASSERT_EQ(int64_t(out.size()), kLength);
        // The 5 kHz tone reaches half of full scale; 500 Hz keeps its level.
        EXPECT_NEAR(Change(out, kStart, kMiddle, kWindow, 5000.0, 0.5), 0.0, 0.05) << c;
        EXPECT_NEAR(Change(out, kStart, kMiddle, kWindow, 500.0, 0.1), 0.0, 0.01) << c;
    }
}

TEST_F(SpectralOperations, MixPasteLimitedToFrequenciesMixesOnlyTheCopiedContentThere)
{
    auto silence = Generated(1, 3 * kRate, kRate, [](int, int64_t) { return 0.0f; });
    struct Case {
        const char* what;
        bool params, copiedRange;
    } cases[] = {{"the spectral parameters' band", true, false},
                 {"the copied audio's own spectral range", false, true},
                 {"both", true, true}};
    for (const Case& c : cases) {
        auto copied = AudioSourceSequence::CreateByCopy(TwoTones(), kStart, kEnd);
        if (c.copiedRange)
            copied->SetSpecEditRange(0, kLength, 2000.0, 10000.0);
        boost::intrusive_ptr<MixPasteRenderOperation> mix(new MixPasteRenderOperation(
            u"", u"", silence, AllOf(*silence), kStart, kLength, kLength, 1.0, 1.0, false, 1, false, 0.0, 1));
        if (c.params)
            mix->SetSpectralParams(2000.0f / 24000.0f, 10000.0f / 24000.0f, nullptr);
        ASSERT_TRUE(mix->SetCopiedAudio(copied));
        const std::vector<float> out = Rendered(mix);
        ASSERT_EQ(int64_t(out.size()), kLength) << c.what;
        EXPECT_NEAR(Change(out, kStart, kMiddle, kWindow, 5000.0), 0.0, 0.1) << c.what;
        EXPECT_LT(Change(out, kStart, kMiddle, kWindow, 500.0), -60.0) << c.what;
    }

    // A mask of the parameters: its first column at the copied audio's start.
    auto copied = AudioSourceSequence::CreateByCopy(TwoTones(), kStart, kEnd);
    auto mask = spectral::BitMask::Create(94, 48);
    for (int64_t column = 47; column < 94; ++column)
        for (int32_t row : {9, 10}) // 4.5 to 5.5 kHz, second half
            mask->Set(column, row, true);
    boost::intrusive_ptr<MixPasteRenderOperation> mix(new MixPasteRenderOperation(
        u"", u"", silence, AllOf(*silence), kStart, kLength, kLength, 1.0, 1.0, false, 1, false, 0.0, 1));
    mix->SetSpectralParams(0.0f, 1.0f, mask);
    ASSERT_TRUE(mix->SetCopiedAudio(copied));
    const std::vector<float> out = Rendered(mix);
    EXPECT_LT(Change(out, kStart, kStart + 2400, kWindow, 5000.0), -60.0);
    EXPECT_NEAR(Change(out, kStart, kStart + 28800, kWindow, 5000.0), 0.0, 0.1);
}

namespace {

// What a reverse through an input and an output writes into a temporary file, as the document
// builds it; the file's samples of channel 0.
std::vector<float> ReverseInto(const boost::intrusive_ptr<BasicIAudioInterface>& input,
                               const boost::intrusive_ptr<BasicOAudioInterface>& output,
                               const boost::intrusive_ptr<afs::VirtualAudioFile>& file, int64_t length,
                               AsyncOperationError* error = nullptr)
{
    boost::intrusive_ptr<ReverseRenderOperation> op(new ReverseRenderOperation(input, output, length));
    EXPECT_TRUE(RunQueued(op));
    if (error) {
        *error = op->GetOperationError();
        EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Failed);
        return {};
    }
    EXPECT_EQ(op->GetOperationStatus(), kAsyncOperationStatus_Completed)
        << zvcore::UTF16to8(op->GetOperationError().GetErrorText());
    EXPECT_EQ(file->GetSampleCount(), length);
    auto blocks = AudioSourceBlock::CreateBlocksFromMultiChannelSource(kStart, kStart + length, 0, file);
    std::vector<float> v(static_cast<size_t>(length));
    if (!blocks.empty())
        ReadBlockReferences(blocks[0], 0, length, v.data());
    return v;
}

} // namespace

TEST_F(SpectralOperations, AnEffectInsideTheRegionChangesOnlyItsContent)
{
    hvc::components::RegisterComponents();
    auto& factory = zvaudiofilterhost::AudioFilterFactory::GetInstance();
    auto amplify = factory.CreateAudioFilter(hvc::components::kAmplifyComponentID);
    ASSERT_TRUE(amplify && amplify->SetParameter(0, 6.0f));
    const int64_t from = kStart - kRate / 2, length = 2 * kRate; // the range reaches past the region's time
    const std::vector<float> out =
        Rendered(new AudioFilterRenderOperation(amplify, u"", u"", seq, AllOf(*seq), from, length));
    ASSERT_EQ(int64_t(out.size()), length);
    EXPECT_NEAR(Change(out, from, kMiddle, kWindow, 5000.0), 6.02, 0.1);
    EXPECT_NEAR(Change(out, from, kMiddle, kWindow, 500.0), 0.0, 0.1);
    // Outside the region's time the audio is the input, exactly.
    const std::vector<float> in = hbetest::Samples(*seq, 0);
    for (int64_t i = 0; i < kStart - from - kFrame; ++i)
        ASSERT_EQ(out[size_t(i)], in[size_t(from + i)]) << i;
    EXPECT_NEAR(Change(out, from, kEnd + kFrame, kWindow, 5000.0), 0.0, 0.01);

    // A rendering of another length cannot take the region's place.
    auto stretch = factory.CreateAudioFilter(hvc::components::kStretchComponentID);
    ASSERT_TRUE(stretch && stretch->SetParameter(0, 200.0f));
    boost::intrusive_ptr<AudioOfflineProcessRenderOperation> stretched(
        new AudioOfflineProcessRenderOperation(stretch, u"", u"", seq, AllOf(*seq), kStart, kLength, true, {}));
    ASSERT_TRUE(RunQueued(stretched));
    EXPECT_EQ(stretched->GetOperationStatus(), kAsyncOperationStatus_Failed);
    EXPECT_NE(stretched->GetOperationError().GetErrorText().find(u"frequencies"), std::u16string::npos);
}

TEST_F(SpectralOperations, AReverseThroughTheSpectralInterfaceReversesOnlyTheRegion)
{
    // The 5 kHz tone rises over the file, so its reversal shows; 500 Hz stays steady.
    auto envelope = [](int64_t i) { return 0.5 * double(i) / (3.0 * kRate); };
    seq = Generated(1, 3 * kRate, kRate, [&](int, int64_t i) {
        return float(Tone(500.0, 0.25, i) + envelope(i) * std::sin(2 * M_PI * 5000.0 * double(i) / kRate));
    });
    SetUp();
    const auto group = AllOf(*seq);
    boost::intrusive_ptr<AudioSourceChannelGroupSpectralInterface> spectral(
        new AudioSourceChannelGroupSpectralInterface(group, kStart, false));
    EXPECT_EQ(spectral->GetLength(), 2 * kRate);
    auto file = afs::AudioFileSystem::AudioFileCreateNormal(kRate, GetChannelLayoutFromChannelGroup(group));
    ASSERT_TRUE(file);
    auto peaks = pk::CreatePeakChannels(1, seq->GetBestPeakBlockSize());
    spectral->SetFinalAudioDestination(new TypicalAudioDestination(file, peaks, kStart), 0);
    // Edits after the interface was made do not reach it.
    seq->RemoveAudio(0, seq->GetDuration(), false);
    const std::vector<float> out = ReverseInto(spectral, spectral, file, kLength);
    ASSERT_EQ(int64_t(out.size()), kLength);
    std::vector<float> expected(out.size());
    for (int64_t i = 0; i < kLength; ++i) {
        const int64_t mirrored = kEnd - 1 - i;
        expected[size_t(i)] =
            float(Tone(500.0, 0.25, kStart + i) + envelope(mirrored) * std::sin(2 * M_PI * 5000.0 * double(mirrored) / kRate));
    }
    EXPECT_LT(ErrorDb(out, expected, size_t(kFrame), size_t(kLength - kFrame)), -60.0);

    // Without a region the spectral interface is the plain one, exactly.
    seq = TwoTones();
    boost::intrusive_ptr<AudioSourceChannelGroupSpectralInterface> whole(
        new AudioSourceChannelGroupSpectralInterface(AllOf(*seq), kStart, false));
    auto plainFile = afs::AudioFileSystem::AudioFileCreateNormal(kRate, {zvmediatypes::kAudioChannel_Mono});
    whole->SetFinalAudioDestination(new TypicalAudioDestination(plainFile, kStart), 0);
    const std::vector<float> plain = ReverseInto(whole, whole, plainFile, kLength);
    std::vector<float> reversed = Range(*seq, 0, kStart, kLength);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(plain, reversed);

    // Through the sequence's processing (not available) it fails clearly.
    boost::intrusive_ptr<AudioSourceChannelGroupSpectralInterface> processed(
        new AudioSourceChannelGroupSpectralInterface(AllOf(*seq), kStart, true));
    processed->SetFinalAudioDestination(new TypicalAudioDestination(plainFile, kStart), 0);
    AsyncOperationError error;
    ReverseInto(processed, processed, plainFile, kLength, &error);
    EXPECT_NE(error.GetErrorText().find(u"processing"), std::u16string::npos);
}

TEST_F(SpectralOperations, RepairHealsAGapAndABurstInTheBandAndKeepsItsArguments)
{
    // A 5 ms gap in a 1 kHz sine, over every frequency.
    const int64_t gapAt = 24000, gap = kRate * 5 / 1000;
    auto sine = [](int64_t i) { return Tone(1000.0, 0.5, i); };
    auto damaged = Generated(1, kRate, kRate, [&](int, int64_t i) {
        return i >= gapAt && i < gapAt + gap ? 0.0f : float(sine(i));
    });
    boost::intrusive_ptr<RepairRenderOperation> heal(new RepairRenderOperation(
        u"Auto Healing...", u"Auto Heal", damaged, AllOf(*damaged), gapAt, gap, 0, 0.0, 24000.0, nullptr));
    EXPECT_EQ(heal->GetRepairArgument(), 0u);
    EXPECT_EQ(heal->GetHighFrequency(), 24000.0);
    const std::vector<float> healed = Rendered(heal);
    ASSERT_EQ(int64_t(healed.size()), gap);
    double error = 0, power = 0;
    for (int64_t i = 0; i < gap; ++i) {
        const double want = sine(gapAt + i);
        error += (healed[size_t(i)] - want) * (healed[size_t(i)] - want);
        power += want * want;
    }
    EXPECT_LT(10 * std::log10(error / power), -30.0);

    // A 100 ms 5 kHz burst over a 1 kHz tone, repaired from 4 to 6 kHz.
    const int64_t burstAt = 24000, burst = 4800;
    auto burstSeq = Generated(1, kRate, kRate, [&](int, int64_t i) {
        return float(sine(i) + (i >= burstAt && i < burstAt + burst ? Tone(5000.0, 0.5, i) : 0.0));
    });
    auto mask = spectral::BitMask::Create(10, 48);
    boost::intrusive_ptr<RepairRenderOperation> repair(new RepairRenderOperation(
        u"", u"", burstSeq, AllOf(*burstSeq), burstAt, burst, 250, 4000.0, 6000.0, nullptr));
    EXPECT_EQ(repair->GetRepairArgument(), 250u);
    EXPECT_EQ(repair->GetLowFrequency(), 4000.0);
    EXPECT_FALSE(repair->GetBitMask());
    const std::vector<float> repaired = Rendered(repair);
    ASSERT_EQ(int64_t(repaired.size()), burst);
    EXPECT_LT(Db(SineAmplitude(repaired, 1200, 2400, 5000.0, kRate) / 0.5), -30.0);
    EXPECT_NEAR(Db(SineAmplitude(repaired, 1200, 2400, 1000.0, kRate) / 0.5), 0.0, 0.5);

    // A range over the whole audio has nothing to repair from: it stays as it is.
    boost::intrusive_ptr<RepairRenderOperation> nothing(new RepairRenderOperation(
        u"", u"", damaged, AllOf(*damaged), 0, kRate, 0, 0.0, 24000.0, mask));
    EXPECT_EQ(nothing->GetBitMask(), mask);
    EXPECT_EQ(Rendered(nothing), Range(*damaged, 0, 0, kRate));
}
