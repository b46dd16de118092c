// What the host tells of a built-in effect's parameters: title, unit, switch or number with its
// bounds, and the place of a value in its range, linear or logarithmic; the back end's normaliser
// maps the same way.

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "hbe/AudioParamNormalizer.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"
#include "zvaudiofilters/BoolParameterInfo.h"

namespace {

using namespace zvaudiofilterhost;

// Looks up the descriptor, builds a short-lived AudioFilter on it and returns that filter's
// parameter info. The filter is gone when the function returns, so the info must not depend on it.
// Null stands for an unknown identifier as well as for an index the effect does not have.
std::unique_ptr<AudioFilterParameterInfo> InfoOf(const char16_t* id, int index)
{
    const AudioFilterDescriptor* descriptor = AudioFilterDescriptorManager::GetInstance().FindDescriptor(id);
    if (!descriptor)
        return nullptr;
    return AudioFilter(*descriptor).GetParameterInfo(index);
}

TEST(AudioFilterParameterInfo, BuiltInParametersGiveTitleUnitAndKind)
{
    const struct {
        const char16_t* id;
        int index;
        const char* name;
        const char* label;
        AudioFilterParameterInfoUnit unit;
        bool isSwitch;
    } rows[] = {
        {u"hv.Amplify", 0, "GainDb", "Gain", kUnit_Decibel, false},
        {u"hv.TrackEQ", 3, "MidFrequencyHz", "Mid Frequency", kUnit_Hertz, false},
        {u"hv.TrackEQ", 4, "MidQ", "Mid Q", kUnit_None, false},
        {u"hv.AnalogDelay", 2, "DelayMs", "Delay", kUnit_Milliseconds, false},
        {u"hv.AnalogDelay", 0, "DryMix", "Dry", kUnit_Percent, false},
        {u"hv.HardLimiter", 4, "link", "Link Channels", kUnit_None, true},
        {u"hv.DeEsser", 3, "bandOnly", "Band Only", kUnit_None, true},
    };
    for (const auto& row : rows) {
        const auto info = InfoOf(row.id, row.index);
        ASSERT_TRUE(info) << row.name;
        EXPECT_EQ(info->GetName(), row.name);
        EXPECT_EQ(info->GetLabel(), row.label);
        EXPECT_EQ(info->GetUnit(), row.unit) << row.name;
        EXPECT_TRUE(info->IsExposed());
        EXPECT_TRUE(info->IsAutomatable());
        // The two casts are checked as opposites, so a row must be either a switch or a number,
        // never both and never neither.
        EXPECT_EQ(dynamic_cast<const zvaudiofilters::BoolParameterInfo*>(info.get()) != nullptr, row.isSwitch)
            << row.name;
        EXPECT_EQ(dynamic_cast<const GenericParameterInfo*>(info.get()) != nullptr, !row.isSwitch) << row.name;
    }
    // The generic pointer below points into the object that gain owns, so gain has to stay in
    // scope through the bounds checks.
    const auto gain = InfoOf(u"hv.Amplify", 0);
    const auto* generic = dynamic_cast<const GenericParameterInfo*>(gain.get());
    ASSERT_TRUE(generic);
    EXPECT_EQ(generic->GetLowerBound(), -96.0);
    EXPECT_EQ(generic->GetUpperBound(), 48.0);
    // Amplify has a single parameter, so 1 is just past the end and -1 just before the start; both
    // give null.
    EXPECT_FALSE(InfoOf(u"hv.Amplify", 1));
    EXPECT_FALSE(InfoOf(u"hv.Amplify", -1));
}

TEST(AudioFilterParameterInfo, PlacesInTheRangeMatchTheBackEndsNormaliser)
{
    const auto gain = InfoOf(u"hv.Amplify", 0);
    const auto frequency = InfoOf(u"hv.TrackEQ", 3);
    ASSERT_TRUE(gain && frequency);
    // These bounds repeat the effects' own. If a parameter's range changes, they must change with
    // it or the comparisons below fail.
    const hbe::AudioParamNormalizer linear(-96.0f, 48.0f, hbe::AudioParamNormalizer::Scale::Linear);
    const hbe::AudioParamNormalizer logarithmic(100.0f, 10000.0f, hbe::AudioParamNormalizer::Scale::Logarithmic);
    // -24 lies halfway: (-24 + 96) / (48 + 96) = 0.5. -200 and 1000 lie outside the range and end
    // at 0 and 1.
    for (const float plain : {-200.0f, -96.0f, -24.0f, 0.0f, 48.0f, 1000.0f})
        EXPECT_FLOAT_EQ(gain->ToNormalized(plain), linear.Normalize(plain)) << plain;
    for (const float plain : {50.0f, 100.0f, 1000.0f, 3000.0f, 10000.0f, 20000.0f})
        EXPECT_FLOAT_EQ(frequency->ToNormalized(plain), logarithmic.Normalize(plain)) << plain;
    // 1000 is one decade above 100 and the range spans two, so its place is 1/2; a linear scale
    // would give about 0.09.
    EXPECT_NEAR(frequency->ToNormalized(1000.0f), 0.5f, 1e-6);
    EXPECT_NEAR(frequency->FromNormalized(0.5f), 1000.0f, 1e-2);
    // Out of range, infinite or NaN: clamped, NaN at the bottom.
    EXPECT_EQ(gain->ToNormalized(INFINITY), 1.0f);
    // NaN equals nothing, not even itself, so this comparison also shows that no NaN comes out.
    EXPECT_EQ(gain->ToNormalized(NAN), 0.0f);
    EXPECT_EQ(gain->FromNormalized(2.0f), 48.0f);
    EXPECT_EQ(gain->FromNormalized(NAN), -96.0f);
}

} // namespace
