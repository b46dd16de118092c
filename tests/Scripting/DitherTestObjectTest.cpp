// "Dither" over WAV files the test writes: its definition, defaults and rounding, the
// measurements of `runtest`, settings the processor refuses (true from the setter, false from the
// runs, nothing written), and `run` dithering the selection in place on the target's grid; a run
// whose write fails leaves the document as it was.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DSPTestRunSupport.h"
#include "FileSizeLimit.h"
#include "Scripting/DSPTests/DitherTestObject.h"
#include "hbe/scripting/ShapingTestObject.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace {

using namespace dsptestrun;

class DitherScripts : public DSPTestRun {};

TEST_F(DitherScripts, DefinitionHasTheTwentyItemsWithTheirWords)
{
    const auto dither = zvscripting::factory::ScriptObjectFactory::GetInstance().CreateObject("Dither");
    ASSERT_TRUE(dither);
    const auto definition = dither->GetDefinition();
    ASSERT_TRUE(definition);
    EXPECT_EQ(definition->GetObjectFlags().Get(), zvscripting::kObjectFlag_Excluded);
    // In definition order, since the loop compares by index: 0 is runtest, 1 is run and 19 is the
    // shaping property, which the checks below pick out by number.
    const char* const names[] = {"runtest",      "run",          "getResult",     "setChannels",   "getChannels",
                                 "setAmount",    "getAmount",    "setBitDepth",   "getBitDepth",   "setSampleRate",
                                 "getSampleRate", "setPDF",      "getPDF",        "setSymmetric",  "getSymmetric",
                                 "setShaping",   "getShaping",   "setAdaptive",   "getAdaptive",   "shaping"};
    const auto& items = definition->GetItems();
    ASSERT_EQ(items.size(), 20u);
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(items[i]->GetName(), names[i]);
        EXPECT_EQ(items[i]->GetHelp(), "SHORT DESCRIPTION HERE");
        // The main-thread flag is masked out so that the remaining words compare exactly; it is
        // checked on its own for run and runtest below.
        const unsigned int words = items[i]->GetFlags().Get() & ~zvscripting::kItemFlag_MainThread;
        EXPECT_EQ(words, i == 19 ? 0x4011u : i == 1 ? 0x204004u : 0x24004u);
    }
    EXPECT_EQ(items[19]->GetClassName(), hsc::dom::ShapingTestObject::GetClassname());
    EXPECT_EQ(items[19]->GetRemarks(), nullptr);
    // EXPECT_STREQ tells a null pointer from an empty text: runtest has empty remarks, the shaping
    // property has none.
    EXPECT_STREQ(items[0]->GetRemarks(), "");
    EXPECT_TRUE(items[1]->GetFlags().HasAny(zvscripting::kItemFlag_MainThread));
    EXPECT_FALSE(items[0]->GetFlags().HasAny(zvscripting::kItemFlag_MainThread));
}

TEST_F(DitherScripts, ANewObjectAnswersItsDefaults)
{
    // No run has happened yet, so the three results read 0; so do the indexes 3 and -1, which lie
    // outside them.
    EXPECT_EQ(Script(R"(
        var d = Dither;
        console.log(d.getChannels(), d.getBitDepth(), d.getPDF(), d.getShaping(), d.getSampleRate(),
                    d.getAdaptive(), d.getSymmetric(), d.getAmount());
        console.log(d.getResult(0), d.getResult(1), d.getResult(2), d.getResult(3), d.getResult(-1));
        console.log(d.shaping);
    )"),
              (Lines{"1 8 1 0 44100 0 1 1", "0 0 0 0 0", "null"}));
}

TEST(DitherResult, RoundsToThousandthsHalvesUp)
{
    struct Row {
        double value, reads;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The rows fit scaling by 1000, adding 0.5 and cutting off toward zero: -1.23456 becomes
    // -1234.06, then -1234, read as -1.234. A scaled value outside a 32-bit int, or NaN, reads as
    // -2147483648 / 1000: 3e6 scales to 3e9 and is past the limit, 2147483.0 still fits.
    for (const Row r : {Row{1.23456, 1.235}, Row{-1.23456, -1.234}, Row{0.0, 0.0}, Row{2.0, 2.0}, Row{-96.3364, -96.335},
                        Row{-inf, -2147483.648}, Row{inf, -2147483.648}, Row{std::nan(""), -2147483.648},
                        Row{3e6, -2147483.648}, Row{2147483.0, 2147483.0}})
        EXPECT_EQ(hsc::dom::RoundedDitherResult(r.value), r.reads) << r.value;
}

// In the arrays measure returns, element 0 is runtest's answer and element k + 1 is getResult(k).
// The undefined test lets an amount of 0 through, where a plain "or 1" would replace it. The level
// of pure silence is minus infinity, which reads as -2147483.648.
TEST_F(DitherScripts, RuntestMeasuresTheDitheredSilence)
{
    // Each row: the settings, then the results read back.
    EXPECT_EQ(Script(R"(
        function measure(bits, pdf, amount) {
            var d = Dither;
            d.setBitDepth(bits);
            d.setPDF(pdf);
            d.setAmount(amount === undefined ? 1 : amount);
            var ran = d.runtest();
            return [ran, d.getResult(0), d.getResult(1), d.getResult(2)];
        }
        var t16 = measure(16, 1), t8 = measure(8, 1), r16 = measure(16, 0), none = measure(16, 1, 0);
        // Triangular noise of two steps: levels -1, 0, 1 step, so a span of 2 steps.
        console.log(t16[0], t16[2] <= 16, t16[2] > 0, t16[3]);
        console.log(t8[1] > t16[1], t8[1] < 0, t16[1] < -80);
        // Rectangular noise one step wide rounds silence to silence.
        console.log(r16[3] < t16[3], r16[2], r16[1]);
        console.log(none);
    )"),
              (Lines{"true true true 2", "true true true", "true 0 -2147483.648", "true,-2147483.648,0,0"}));
}

TEST_F(DitherScripts, RuntestRefusesChannelCountsItCannotMeasure)
{
    // The first runtest leaves results behind, so the zeros after the refused one show that a
    // refusal clears them. setChannels takes 33, 0 and -1 alike, and the count is judged at the
    // run; 32 still passes.
    EXPECT_EQ(Script(R"(
        var d = Dither, out = [];
        d.runtest();
        out.push(d.setChannels(33), d.runtest(), d.getResult(0), d.getResult(1), d.getResult(2), d.getChannels());
        out.push(d.setChannels(0), d.runtest(), d.setChannels(-1), d.runtest());
        out.push(d.setChannels(32), d.runtest());
        console.log(out.join(' '));
    )"),
              Lines{"true false 0 0 0 33 true false true false true true"});
}

TEST_F(DitherScripts, HostileSettingsAreTakenAndEveryRunRefused)
{
    Open(2, 4800);
    struct Row {
        const char* setting;
    };
    for (const Row r : {Row{"d.setBitDepth(25)"}, Row{"d.setBitDepth(-3)"}, Row{"d.setPDF(7)"}, Row{"d.setShaping(9)"},
                        Row{"d.setAdaptive(-7)"}, Row{"d.setAmount(NaN)"}}) {
        SCOPED_TRACE(r.setting);
        // Puts the settings at values a run takes before applying the row's, so one bad setting is
        // behind each refusal.
        EXPECT_EQ(Script(std::string("var d = Dither; d.setBitDepth(16); d.setPDF(1); d.setShaping(0);\n") +
                         "d.setAdaptive(0); d.setAmount(1); d.setSampleRate(44100);\n" +
                         "console.log(" + r.setting + ");\n"
                         "console.log(d.runtest(), d.getResult(0), d.getResult(1), d.getResult(2), d.run());\n"),
                  (Lines{"true", "false 0 0 0 false"}));
        EXPECT_EQ(Channels(), before_);
        EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
    }
}

TEST_F(DitherScripts, AFreshObjectShapesAtTheRateItAnswers)
{
    // No sample rate is set, so shaping has to work at the default of 44100.
    EXPECT_EQ(Script("var d = Dither; d.setShaping(1); console.log(d.runtest(), d.getResult(2) > 0);"),
              Lines{"true true"});
}

TEST_F(DitherScripts, RunDithersTheSelectionOntoTheTargetGrid)
{
    Open(2, 30000);
    wave_->SetTimeSelection(5000, 12000, app::kCTISync_IfInSync, true);
    // The run replaces the rate of 22050 with the document's 48000 but leaves the 5 channels as
    // set, though the document has 2.
    EXPECT_EQ(Script(R"(
        var d = Dither;
        d.setBitDepth(8);
        d.setChannels(5);
        d.setSampleRate(22050);
        console.log(d.run(), d.getSampleRate(), d.getChannels());
    )"),
              Lines{"true 48000 5"});
    const auto after = Channels();
    ASSERT_EQ(after.size(), 2u);
    ASSERT_EQ(after[0].size(), 30000u);
    // At 8 bits, one of them for the sign, 2^7 = 128 steps reach full scale.
    const double step = 1.0 / 128.0;
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < 30000; ++i) {
            const float was = before_[size_t(c)][i], is = after[size_t(c)][i];
            if (i < 5000 || i >= 17000) {
                ASSERT_EQ(is, was) << c << " " << i;
                continue;
            }
            // The step is a power of two, so the division is exact and the check needs no
            // tolerance.
            const double steps = double(is) / step;
            ASSERT_EQ(steps, std::floor(steps)) << c << " " << i;
            // Triangular noise of two steps, then the rounding.
            ASSERT_LE(std::fabs(double(is) - double(was)), 1.5 * step) << c << " " << i;
        }
    EXPECT_TRUE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

TEST_F(DitherScripts, RunWithoutSelectionDithersTheWholeFile)
{
    Open(1, 25000);
    EXPECT_EQ(Script("Dither.setBitDepth(4); console.log(Dither.run());"), Lines{"true"});
    const auto after = Channels();
    ASSERT_EQ(after[0].size(), 25000u);
    // At 4 bits, 8 steps reach full scale: a sample of 0.375 gives 3 and passes, 0.4 gives 3.2 and
    // fails.
    for (size_t i = 0; i < after[0].size(); ++i)
        ASSERT_EQ(after[0][i] * 8.0f, std::floor(after[0][i] * 8.0f)) << i;
}

TEST_F(DitherScripts, RunWithoutAWaveformDocumentIsRefused)
{
    Open(1, 1000);
    app::DocumentManager::Get().SetActiveDocument(nullptr);
    // A refused run takes no rate from a document, so the default is still read.
    EXPECT_EQ(Script("console.log(Dither.run(), Dither.getSampleRate());"), Lines{"false 44100"});
}

TEST_F(DitherScripts, AFailedWriteEndsTheRunWithTheDocumentUnchanged)
{
    Open(2, 48000);
    // Declared outside the block so that the limit's scope ends before the checks. 48000 frames of
    // two channels are 96000 samples, past 65536 bytes even at one byte each.
    Lines lines;
    {
        // The result file cannot grow past 64 KiB.
        const hbetest::FileSizeLimit limit(64 * 1024);
        lines = Script("Dither.setBitDepth(16); console.log(Dither.run());");
    }
    EXPECT_EQ(lines, Lines{"false"});
    EXPECT_EQ(Channels(), before_);
    EXPECT_FALSE(wave_->IsDirty(app::Document::kDirtyState_Any));
}

} // namespace
