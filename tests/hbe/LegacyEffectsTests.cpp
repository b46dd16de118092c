/*
 * Checks how old effect ids and their presets are carried over to the effects that replace them,
 * and one performance switch. GetMappedLegacyFilterID gives the new id, and
 * ConvertPresetDataForMappedLegacy changes the preset's property list in place, turning a bare
 * array of values into named ones.
 */
#include <gtest/gtest.h>

#include "hbe/ConvertSampleTypeParameters.h"
#include "hbe/LegacyEffects.h"
#include "hbe/PerfSettings.h"
#include "zvcore/proplist/PropList.h"

using namespace hbe;

// An id without a replacement gives an empty string, not the id itself, so a caller can tell the
// two cases apart.
TEST(LegacyEffects, EveryLegacyEffectHasAReplacement)
{
    for (const auto* id :
         {&effects::kVST2AnalogDelayComponentID, &effects::kVST2ChorusFlangerComponentID,
          &effects::kVST2ConvolutionReverbComponentID, &effects::kVST2DeEsserComponentID,
          &effects::kVST2DeHummerComponentID, &effects::kVST2GuitarSuiteComponentID,
          &effects::kVST2MultiBandCompressorComponentID, &effects::kVST2PhaserComponentID,
          &effects::kVST2SimpleMasteringComponentID, &effects::kVST2SingleBandCompressorComponentID,
          &effects::kVST2SurroundReverbComponentID, &effects::kVST2TubeModeledCompressorComponentID,
          &effects::kVST2VocalEnhancerComponentID, &effects::kVST2DistortionComponentID}) {
        const zvcore::UTF16String mapped = effects::GetMappedLegacyFilterID(*id);
        EXPECT_FALSE(mapped.empty());
        EXPECT_NE(mapped, *id);
    }
    EXPECT_EQ(effects::GetMappedLegacyFilterID(u"hv.AnalogDelay"), u"");
    EXPECT_EQ(effects::GetMappedLegacyFilterID(u""), u"");
}

TEST(LegacyEffects, ConvertsNormalisedParametersToNamedValues)
{
    // Values are matched to parameters by position.
    zvcore::proplist::PropList data;
    // Dry 50 %, wet below range, delay 1/4 of 8 s; the fifth value has no parameter.
    data.SetValue("Parameters", std::vector<float>{0.5f, -3.0f, 0.25f, 1.0f, 0.7f});
    data.SetValue("Comment", zvcore::UTF16String(u"kept"));
    ASSERT_TRUE(effects::ConvertPresetDataForMappedLegacy(effects::kVST2AnalogDelayComponentID, data));

    // Each expected value differs from the one before it, starting from -1, so a read that left v
    // untouched would be noticed.
    double v = -1;
    EXPECT_TRUE(data.GetValue("DryMix", v));
    // 0.5 of a range of 100 is 50; the -3 below is clamped to 0.
    EXPECT_EQ(v, 50.0);
    EXPECT_TRUE(data.GetValue("WetMix", v));
    EXPECT_EQ(v, 0.0);
    EXPECT_TRUE(data.GetValue("DelayMs", v));
    EXPECT_EQ(v, 2000.0);
    EXPECT_TRUE(data.GetValue("Feedback", v));
    EXPECT_EQ(v, 100.0);
    EXPECT_FALSE(data.HasProperty("Parameters"));
    EXPECT_TRUE(data.HasProperty("Comment"));

    // Converted once: a second conversion, or one for an effect nothing replaces, changes nothing.
    const zvcore::proplist::PropList before = data;
    EXPECT_FALSE(effects::ConvertPresetDataForMappedLegacy(effects::kVST2AnalogDelayComponentID, data));
    EXPECT_FALSE(effects::ConvertPresetDataForMappedLegacy(u"hv.AnalogDelay", data));
    EXPECT_EQ(data, before);
}

// The switch outlives the test, so its old value is put back. EXPECT does not leave the function
// on failure, so that step still runs.
TEST(PerfSettings, BypassedEffectsSwitch)
{
    const bool saved = perf::GetShouldProcessEffectsWhenBypassed();
    perf::SetShouldProcessEffectsWhenBypassed(!saved);
    EXPECT_EQ(perf::GetShouldProcessEffectsWhenBypassed(), !saved);
    perf::SetShouldProcessEffectsWhenBypassed(saved);
    EXPECT_EQ(perf::GetShouldProcessEffectsWhenBypassed(), saved);
}
