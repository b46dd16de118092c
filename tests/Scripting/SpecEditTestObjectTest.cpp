// "SpecEdit" over WAV files the test writes: its settings and mask shapes, the band removed by
// `run` (from the script or the document, aligned, equal to the document's own edit of the band),
// `runAsync` handing band and mask to the document, the fill-in with and without a spectral
// selection, and hostile settings that never crash or change the document.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSPTestRunSupport.h"
#include "Asset/WaveAsset.h"
#include "Document/DocumentManager.h"
#include "Wave/WaveDocument.h"
#include "hbe/spectral/BitMask.h"
#include "zvaudiodsp/spectral/FillIn.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace documentscripts;
using dsptestrun::DSPTestRun;
using Planes = std::vector<std::vector<float>>;

double Sine(double hz, int64_t i, int rate) { return std::sin(2.0 * M_PI * hz * double(i) / double(rate)); }

/// The amplitude of a tone of `hz` in [from, to) (by correlation).
double ToneAmplitude(const std::vector<float>& x, int64_t from, int64_t to, double hz, int rate)
{
    double re = 0.0, im = 0.0;
    for (int64_t i = from; i < to; ++i) {
        re += x[size_t(i)] * std::cos(2 * M_PI * hz * double(i) / rate);
        im += x[size_t(i)] * std::sin(2 * M_PI * hz * double(i) / rate);
    }
    return 2.0 * std::hypot(re, im) / double(to - from);
}

double Db(double ratio) { return 20.0 * std::log10(ratio + 1e-30); }

/// The energy of a - b over that of b in [from, to), dB.
double ErrorDb(const std::vector<float>& a, const std::vector<float>& b, int64_t from, int64_t to)
{
    double error = 0.0, signal = 0.0;
    for (int64_t i = from; i < to; ++i) {
        error += (double(a[size_t(i)]) - b[size_t(i)]) * (double(a[size_t(i)]) - b[size_t(i)]);
        signal += double(b[size_t(i)]) * b[size_t(i)];
    }
    return 10.0 * std::log10(error / signal + 1e-30);
}

class SpecEditRun : public DSPTestRun {
protected:
    /// The document's mask; null when it has none.
    boost::intrusive_ptr<hbe::spectral::BitMask> Mask() const { return wave_->GetSpectralBitMask(); }
    void PumpUntilIdle()
    {
        ASSERT_TRUE(assettest::PumpUntil([this] { return !wave_->IsBusy() && hbe::AsyncQueueManager::IsIdle(); }));
    }
};

TEST_F(SpecEditRun, SettingsAreKeptAsGiven)
{
    Open(1, 4800);
    EXPECT_EQ(Script(R"(
        var t = SpecEdit, out = [];
        out.push(t.getLoHz().toFixed(1), t.getHiHz().toFixed(1), t.getShape(), t.getLogMode(), t.getInvert());
        out.push(t.setInvert(5), t.getInvert(), t.setInvert(0), t.getInvert());
        out.push(t.setLoHz(-3.0), t.getLoHz(), t.setHiHz(30000.5), t.getHiHz(), t.setLogMode(7), t.getLogMode());
        console.log(out.join(' '));
    )"),
              Lines{"0.0 0.0 0 0 0 true 1 true 0 true -3 true 30000.5 true 7"});
    // The class's items and flags.
    const ScriptObjectPtr object = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("SpecEdit");
    ASSERT_TRUE(object && object->GetDefinition());
    EXPECT_EQ(ItemOf(*object, "run").GetFlags().Get() & 0x200000u, 0x200000u);
    EXPECT_EQ(ItemOf(*object, "runFillClick").GetFlags().Get() & 0x200000u, 0x200000u);
    EXPECT_EQ(ItemOf(*object, "runAsync").GetFlags().Get() & 0x400000u, 0x400000u);
    EXPECT_EQ(ItemOf(*object, "setShape").GetFlags().Get() & 0x24000u, 0x24000u);
    EXPECT_TRUE(object->GetDefinition()->GetObjectFlags().HasAny(0x4000));
}

TEST_F(SpecEditRun, AnUnknownShapeKeepsTheMaskAndShapeZeroDropsIt)
{
    Open(1, 4800);
    EXPECT_EQ(Script("var t = SpecEdit; t.setShape(1); console.log(t.setShape(7), t.getShape(), t.runAsync());"),
              Lines{"true 7 true"});
    PumpUntilIdle();
    ASSERT_TRUE(Mask());
    EXPECT_EQ(Mask()->GetColumnCount(), 100);
    EXPECT_EQ(Mask()->GetRowCount(), 100);
    EXPECT_EQ(Script("var t = SpecEdit; console.log(t.setShape(0), t.runAsync());"), Lines{"true true"});
    PumpUntilIdle();
    EXPECT_FALSE(Mask()) << "runAsync hands the document no mask";
}

TEST_F(SpecEditRun, ShapesAreDrawnCellByCell)
{
    Open(1, 4800);
    ASSERT_EQ(Script("SpecEdit.setLogMode(3); SpecEdit.setShape(1); console.log(SpecEdit.runAsync());"), Lines{"true"});
    PumpUntilIdle();
    ASSERT_TRUE(Mask());
    const uint8_t* disc = Mask()->GetMask();
    ASSERT_TRUE(disc);
    const auto cell = [disc](int x, int y) { return int(disc[y * 100 + x]); };
    const struct {
        int x, y, value;
    } cells[] = {{50, 50, 0},  {51, 50, 10},  {74, 50, 247}, {75, 50, 255}, {98, 50, 255}, {99, 50, 127},
                 {1, 50, 127}, {85, 85, 0},   {0, 50, 0},    {50, 0, 0},    {0, 0, 0},     {99, 99, 0},
                 {0, 99, 0},   {99, 0, 0},    {50, 99, 127}, {50, 1, 127}};
    for (const auto& c : cells)
        EXPECT_EQ(cell(c.x, c.y), c.value) << c.x << "," << c.y;
    // The settings runAsync leaves with the mask.
    EXPECT_EQ(Mask()->GetLogMode(), 3u);
    EXPECT_EQ(Mask()->GetStrength(), 1.0);
    EXPECT_EQ(Mask()->GetFlags(), 0u);

    ASSERT_EQ(Script("SpecEdit.setShape(2); console.log(SpecEdit.runAsync());"), Lines{"true"});
    PumpUntilIdle();
    ASSERT_TRUE(Mask());
    ASSERT_EQ(Mask()->GetColumnCount(), 1000);
    ASSERT_EQ(Mask()->GetRowCount(), 20);
    const uint8_t* ramp = Mask()->GetMask();
    for (int y = 0; y < 20; ++y) {
        EXPECT_EQ(ramp[y * 1000 + 0], 0) << y;
        EXPECT_EQ(ramp[y * 1000 + 4], 1) << y;
        EXPECT_EQ(ramp[y * 1000 + 500], 127) << y;
        EXPECT_EQ(ramp[y * 1000 + 999], 254) << y;
    }
}

TEST_F(SpecEditRun, RunRemovesTheBandOfTheDocumentOrOfTheScript)
{
    const int rate = 44100;
    const auto tones = [rate](int64_t i, int) { return float(0.25 * Sine(2000.0, i, rate) + 0.25 * Sine(8000.0, i, rate)); };
    const struct {
        const char* script;
        double removed, kept;
    } rows[] = {
        // High 0.0: the document's selection 0.25 ... 0.5 of Nyquist, 5512.5 ... 11025 Hz.
        {"SpecEdit.setLoHz(0); SpecEdit.setHiHz(0);", 8000.0, 2000.0},
        // A high edge set: the low member is used even at 0.0, not the document's.
        {"SpecEdit.setLoHz(0); SpecEdit.setHiHz(3000);", 2000.0, 8000.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.script);
        Open(1, rate, tones, rate);
        wave_->EnableFrequencySelection(true);
        wave_->SetFrequencySelection(0.25f, 0.5f, false);
        EXPECT_EQ(Script(std::string(row.script) + " console.log(SpecEdit.run());"), Lines{"true"});
        const Planes after = Channels();
        ASSERT_EQ(after[0].size(), size_t(rate)) << "the length is kept";
        const int64_t from = 8192, to = rate - 8192;
        EXPECT_LT(Db(ToneAmplitude(after[0], from, to, row.removed, rate) / 0.25), -40.0);
        EXPECT_NEAR(Db(ToneAmplitude(after[0], from, to, row.kept, rate) / 0.25), 0.0, 0.5);
        EXPECT_TRUE(wave_->IsDirty(app::Document::kDirtyState_Any));
    }
}

TEST_F(SpecEditRun, RunWritesExactlyTheRangeInPlace)
{
    // A click at 30000 on a quiet tone; the band edited lies far above the tone.
    Open(2, 96000, [](int64_t i, int c) { return i == 30000 ? 0.9f : float(0.2 * Sine(500.0 + 100 * c, i, 48000)); });
    wave_->SetTimeSelection(20000, 40000, app::kCTISync_IfInSync, true);
    EXPECT_EQ(Script("SpecEdit.setLoHz(15000); SpecEdit.setHiHz(20000); console.log(SpecEdit.run());"), Lines{"true"});
    const Planes after = Channels();
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(after[size_t(c)].size(), 96000u);
        size_t loudest = 0;
        for (size_t i = 0; i < after[size_t(c)].size(); ++i) {
            if (i < 20000 || i >= 60000)
                ASSERT_EQ(after[size_t(c)][i], before_[size_t(c)][i]) << "outside the range " << c << " " << i;
            if (std::fabs(after[size_t(c)][i]) > std::fabs(after[size_t(c)][loudest]))
                loudest = i;
        }
        EXPECT_EQ(loudest, 30000u) << "the click stays put";
        EXPECT_LT(ErrorDb(after[size_t(c)], before_[size_t(c)], 20000, 29000), -60.0) << "the tone passes";
    }
}

TEST_F(SpecEditRun, RunReadsThePreRollBeforeTheStartAndEqualsTheDocumentsOwnEdit)
{
    const int rate = 48000;
    const auto mix = [rate](int64_t i, int c) {
        return float(0.2 * Sine(440.0 + c, i, rate) + 0.2 * Sine(6000.0, i, rate) + 0.2 * Sine(7100.0 + 50 * c, i, rate) +
                     0.15 * Sine(12000.0, i, rate));
    };
    // The script's run over the whole file: its pre-roll lies before 0.
    Open(2, 72000, mix, rate);
    EXPECT_EQ(Script("SpecEdit.setLoHz(5000); SpecEdit.setHiHz(8000); console.log(SpecEdit.run());"), Lines{"true"});
    const Planes ours = Channels();

    // The document's own edit of the same band over the same range.
    const boost::intrusive_ptr<app::WaveDocument> other = OpenWave(2, 72000, mix, rate);
    ASSERT_TRUE(other);
    app::DocumentManager::Get().SetActiveDocument(other);
    other->EnableFrequencySelection(true);
    other->SetFrequencySelection(5000.0f / 24000.0f, 8000.0f / 24000.0f, false);
    other->SetTimeSelection(0, 72000, app::kCTISync_IfInSync, true);
    other->SpecEdit(true, false);
    ASSERT_TRUE(assettest::PumpUntil([&] { return !other->IsBusy() && hbe::AsyncQueueManager::IsIdle(); }));
    const Planes theirs = ChannelsOf(*other);
    for (int c = 0; c < 2; ++c) {
        ASSERT_EQ(theirs[size_t(c)].size(), ours[size_t(c)].size());
        EXPECT_LT(ErrorDb(ours[size_t(c)], theirs[size_t(c)], 2048, 72000 - 2048), -80.0) << c;
        EXPECT_LT(Db(ToneAmplitude(ours[size_t(c)], 4096, 68000, 6000.0, rate) / 0.2), -40.0);
        EXPECT_NEAR(Db(ToneAmplitude(ours[size_t(c)], 4096, 68000, 12000.0, rate) / 0.15), 0.0, 0.5);
    }
}

TEST_F(SpecEditRun, RunAsyncSetsTheDocumentsFrequencySelection)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* band;
        bool answer;
        float low, high;
    } rows[] = {
        {"t.setLoHz(0.7); t.setHiHz(0);", true, 0.1f, 0.3f},          // no band of its own
        {"t.setLoHz(0.2); t.setHiHz(0.4);", true, 0.2f, 0.4f},
        {"t.setLoHz(1000); t.setHiHz(5000);", true, 1000.0f, 1.0f},    // clamped by the document
        {"t.setLoHz(NaN); t.setHiHz(0.4);", false, 0.1f, 0.3f},
        {"t.setLoHz(0.2); t.setHiHz(NaN);", false, 0.1f, 0.3f},
        {"t.setLoHz(-Infinity); t.setHiHz(0.4);", false, 0.1f, 0.3f},
        {"t.setLoHz(0.2); t.setHiHz(1e300);", false, 0.1f, 0.3f},      // no float holds it
    };
    (void)nan;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.band);
        Open(1, 4800);
        wave_->SetFrequencySelection(0.1f, 0.3f, false);
        EXPECT_EQ(Script(std::string("var t = SpecEdit; ") + row.band + " console.log(t.runAsync());"),
                  Lines{row.answer ? "true" : "false"});
        PumpUntilIdle();
        EXPECT_EQ(wave_->GetFrequencyLow(), row.low);
        EXPECT_EQ(wave_->GetFrequencyHigh(), row.high);
    }
}

TEST_F(SpecEditRun, RunAsyncAnswersBeforeTheEditEnds)
{
    Open(2, 48000);
    wave_->EnableFrequencySelection(true);
    wave_->SetFrequencySelection(0.0f, 0.05f, true);
    const ScriptObjectPtr object = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("SpecEdit");
    ASSERT_TRUE(object);
    Call(object, "setInvert", {Value(1.0)});
    // Called as the binding calls it on the main thread: the queue has not run since.
    EXPECT_TRUE(Call(object, "runAsync").GetBool());
    EXPECT_TRUE(wave_->IsBusy());
    EXPECT_EQ(Channels(), before_);
    PumpUntilIdle();
    const Planes after = Channels();
    // The document's edit removed the band holding both tones.
    EXPECT_LT(Db(ToneAmplitude(after[0], 4096, 44000, 300.0, 48000) / 0.25), -40.0);
}

TEST_F(SpecEditRun, FillInReplacesAClickFromItsSurroundings)
{
    const int64_t maximum = dsp::CFillIn::GetMaximumLength();
    const auto sine = [](int64_t i, int) { return float(0.5 * Sine(1000.0, i, 48000)); };
    const auto clicky = [&](int64_t i, int c) { return i >= 20000 && i < 20006 ? 0.95f : sine(i, c); };
    const struct {
        int64_t start, length;
        bool filled;
    } rows[] = {
        {20000, 6, true},            // the click
        {19990, maximum, true},      // the longest range
        {19990, maximum + 1, false}, // one more: refused
        {10, 20, true},              // its context reaches before 0: nothing written there
        {47970, 20, true},           // and past the end: the length is kept
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << " " << row.length);
        Open(1, 48000, clicky);
        wave_->SetTimeSelection(row.start, row.length, app::kCTISync_IfInSync, true);
        EXPECT_EQ(Script("console.log(SpecEdit.runFillClick());"), Lines{row.filled ? "true" : "false"});
        const Planes after = Channels();
        ASSERT_EQ(after[0].size(), 48000u) << "the length is kept";
        if (!row.filled) {
            EXPECT_EQ(after, before_);
            EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
            continue;
        }
        std::vector<float> clean(48000);
        for (int64_t i = 0; i < 48000; ++i)
            clean[size_t(i)] = sine(i, 0);
        // The click is gone where there is audio on both sides to fill it from.
        if (row.start > 256 && row.start + row.length + 256 < 48000)
            EXPECT_LT(ErrorDb(after[0], clean, row.start, row.start + row.length), -40.0) << "the click is gone";
        for (size_t i = 0; i < 48000; ++i)
            if (int64_t(i) < row.start || int64_t(i) >= row.start + row.length)
                ASSERT_EQ(after[0][i], before_[0][i]) << "the margins and the rest keep their samples: " << i;
    }
}

TEST_F(SpecEditRun, FillInWithASpectralSelectionReplacesOnlyItsShare)
{
    // In the range: a burst at 3.5 kHz, inside 2400 ... 4800 Hz (0.1 ... 0.2 of Nyquist at
    // 48 kHz), and one at 12 kHz, outside it, over a 1 kHz tone.
    const int64_t start = 20000, length = 100;
    const auto burst = [&](int64_t i, double hz) {
        if (i < start || i >= start + length)
            return 0.0;
        const double w = std::sin(M_PI * double(i - start) / double(length));
        return 0.3 * w * w * Sine(hz, i, 48000);
    };
    const auto tone = [](int64_t i) { return 0.2 * Sine(1000.0, i, 48000); };
    Open(1, 48000, [&](int64_t i, int) { return float(tone(i) + burst(i, 3500.0) + burst(i, 12000.0)); });
    wave_->EnableFrequencySelection(true);
    wave_->SetFrequencySelection(0.1f, 0.2f, false);
    wave_->SetTimeSelection(start, length, app::kCTISync_IfInSync, true);
    ASSERT_TRUE(wave_->GetWaveAsset()->GetAudioSourceSequence(false)->HasValidSpectralSelection());
    EXPECT_EQ(Script("console.log(SpecEdit.runFillClick());"), Lines{"true"});
    const Planes after = Channels();
    ASSERT_EQ(after[0].size(), 48000u);
    // What the run left of each burst, by correlation with it.
    double inBand = 0.0, outBand = 0.0, inEnergy = 0.0, outEnergy = 0.0;
    for (int64_t i = start; i < start + length; ++i) {
        const double rest = after[0][size_t(i)] - tone(i);
        inBand += rest * burst(i, 3500.0);
        outBand += rest * burst(i, 12000.0);
        inEnergy += burst(i, 3500.0) * burst(i, 3500.0);
        outEnergy += burst(i, 12000.0) * burst(i, 12000.0);
    }
    EXPECT_LT(std::fabs(inBand / inEnergy), 0.1) << "the burst inside the band is filled in";
    EXPECT_NEAR(outBand / outEnergy, 1.0, 0.05) << "the burst outside the band is kept";
    // Outside the range nothing moves.
    EXPECT_LT(ErrorDb(after[0], before_[0], 0, start), -90.0);
    EXPECT_LT(ErrorDb(after[0], before_[0], start + length, 48000), -90.0);
}

TEST_F(SpecEditRun, HostileSettingsNeverCrashOrChangeTheDocument)
{
    Open(2, 48000);
    const Lines lines = Script(R"(
        var t = SpecEdit, out = [];
        t.setLoHz(NaN); t.setHiHz(NaN); out.push(t.run(), t.runAsync());
        t.setLoHz(-1e300); t.setHiHz(1e300); out.push(t.runAsync());
        t.setLoHz(30000); t.setHiHz(1e300); out.push(t.run());
        out.push(t.setShape(4294967295), t.getShape());
        out.push(t.runFillClick());
        console.log(out.join(' '));
    )");
    // A band of no number edits nothing; one past Nyquist is clamped to its last bin, where the
    // tones have nothing; the whole file is far too long to fill in.
    EXPECT_EQ(lines, Lines{"true false false true true 4294967295 false"});
    const Planes after = Channels();
    for (int c = 0; c < 2; ++c)
        EXPECT_LT(ErrorDb(after[size_t(c)], before_[size_t(c)], 0, 48000), -100.0) << c;
    EXPECT_EQ(wave_->GetFrequencyLow(), 0.0f);
    EXPECT_EQ(wave_->GetFrequencyHigh(), 1.0f);
}

} // namespace
