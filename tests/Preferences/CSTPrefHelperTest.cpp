/*
 * Checks the defaults that the sample type conversion helper offers for channel mix, dither and
 * resampling, and how committed values replace them. The helper keeps its values in the
 * process-wide application settings store, so the fixture initialises that store from an empty
 * folder before each test. Tests commit through the helper or write a key straight into the store,
 * then read back through the helper. The last test combines the defaults into the parameters for a
 * source and a target format.
 */
#include <gtest/gtest.h>

#include "Preferences/ApplicationSettings.h"
#include "Preferences/CSTPrefHelper.h"
#include "Preferences/XMLLoader.h"
#include "TempFolders.h"
#include "hbe/AudioFormat.h"

using app::ApplicationSettings;
namespace CST = app::CSTPrefHelper;

namespace {

constexpr auto kApp = ApplicationSettings::ApplicationSettingsFile;

class CSTPrefHelperTest : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        // The store is the process's and keeps its values from one test to the next: a read of
        // the test's own folder, which holds no settings file, starts each test from none.
        ASSERT_TRUE(app::XMLLoader::Load());
        ApplicationSettings::Get().Initialize(true, kApp, nullptr);
    }
    void TearDown() override
    {
        // The store ends before the XML loader is unloaded and the folders are taken down, the
        // reverse of SetUp.
        ApplicationSettings::Get().Terminate(kApp, false);
        app::XMLLoader::Unload();
        IsolatedFolders::TearDown();
    }
    // Starts from the default format for the channel count and rate, then replaces its sample
    // type, so a test names only what it is about.
    static hbe::AudioFormat Format(int channels, pliox::AudioSampleType type, int rate = 48000)
    {
        hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(channels, rate);
        format.SetSampleType(type);
        return format;
    }
};

} // namespace

// A mix is stored per pair of channel counts, so committing one for 2 to 1 must leave the default
// for 1 to 2 as it was.
TEST_F(CSTPrefHelperTest, MixDefaultsAndStoredMixes)
{
    struct Case {
        uint32_t from, to;
        double left, right;
    };
    const Case defaults[] = {{1, 2, 100.0, 100.0}, {2, 1, 50.0, 50.0}, {2, 2, 50.0, 50.0}, {2, 6, 100.0, 100.0}};
    for (const Case& c : defaults) {
        // No expected mix is negative, so an output the helper failed to set would show.
        double left = -1, right = -1;
        CST::GetDefaultChannelsParams(c.from, c.to, left, right);
        EXPECT_EQ(left, c.left) << c.from << "->" << c.to;
        EXPECT_EQ(right, c.right) << c.from << "->" << c.to;
    }

    CST::CommitDefaultChannelsParams(2, 1, 30.0, 70.0);
    double left = 0, right = 0;
    // Reads the store directly to pin the key's name, which carries both channel counts. Renaming
    // it would lose the mixes users have already stored.
    EXPECT_TRUE(ApplicationSettings::Get().GetValue<double>(u"Root.Prefs.ConvertSampleType", u"DefaultLeftMix_From_2_To_1",
                                                            left, kApp));
    CST::GetDefaultChannelsParams(2, 1, left, right);
    EXPECT_EQ(left, 30.0);
    EXPECT_EQ(right, 70.0);
    CST::GetDefaultChannelsParams(1, 2, left, right);
    EXPECT_EQ(left, 100.0);
    EXPECT_EQ(right, 100.0);
}

TEST_F(CSTPrefHelperTest, DitherAndResamplingDefaults)
{
    dsp::DitherPDF pdf{};
    dsp::DitherShaping shaping{};
    dsp::DitherAdaptive adaptive{};
    hbe::DitherDynamicAmountType dynamic{};
    double crossover = 0, strength = 0, quality = 0;
    bool filter = false;
    CST::GetDefaultDitherParams(pdf, shaping, crossover, strength, adaptive, dynamic);
    CST::GetDefaultResamplingParams(quality, filter);
    EXPECT_EQ(int(pdf), 1);
    EXPECT_EQ(int(shaping), 0);
    EXPECT_EQ(crossover, 16000.0);
    EXPECT_EQ(strength, 24.0);
    EXPECT_EQ(int(adaptive), 0);
    EXPECT_EQ(int(dynamic), 1);
    EXPECT_EQ(quality, 50.0);
    EXPECT_TRUE(filter);
    EXPECT_TRUE(CST::GetDefaultDitherEnablement());

    // Each committed value differs from the default checked above, so a getter that ignored the
    // store would be caught.
    CST::CommitDefaultDitherParams(dsp::kDitherPDF_Gaussian, dsp::kDitherShaping_Heavy, 12000.0, 6.0,
                                   dsp::kDitherAdaptive_On, hbe::kDitherDynamicAmount_Off);
    CST::CommitDefaultResamplingParams(80.0, false);
    CST::CommitDefaultDitherEnablement(false);
    CST::GetDefaultDitherParams(pdf, shaping, crossover, strength, adaptive, dynamic);
    CST::GetDefaultResamplingParams(quality, filter);
    EXPECT_EQ(pdf, dsp::kDitherPDF_Gaussian);
    EXPECT_EQ(shaping, dsp::kDitherShaping_Heavy);
    EXPECT_EQ(crossover, 12000.0);
    EXPECT_EQ(strength, 6.0);
    EXPECT_EQ(adaptive, dsp::kDitherAdaptive_On);
    EXPECT_EQ(dynamic, hbe::kDitherDynamicAmount_Off);
    EXPECT_EQ(quality, 80.0);
    EXPECT_FALSE(filter);
    EXPECT_FALSE(CST::GetDefaultDitherEnablement());
}

TEST_F(CSTPrefHelperTest, QualityStoredUnderAnotherNumericTypeIsReadWhenItConverts)
{
    // The facade itself refuses to read an int as a double, so the 90 can only arrive as 90.0 if
    // the helper converts it.
    ASSERT_TRUE(ApplicationSettings::Get().SetValue<int>(u"Root.Prefs.ConvertSampleType", u"DefaultQuality", 90, nullptr, kApp));
    double quality = 0;
    bool filter = false;
    CST::GetDefaultResamplingParams(quality, filter);
    EXPECT_EQ(quality, 90.0);
    // Under a type that is no number it stays ignored.
    ASSERT_TRUE(ApplicationSettings::Get().RemoveKey(u"Root.Prefs.ConvertSampleType", u"DefaultQuality", nullptr, kApp));
    ASSERT_TRUE(ApplicationSettings::Get().SetValue<bool>(u"Root.Prefs.ConvertSampleType", u"DefaultQuality", true, nullptr, kApp));
    CST::GetDefaultResamplingParams(quality, filter);
    // The variable still held 90 from the read before, so 50 shows that the helper wrote its
    // default over it.
    EXPECT_EQ(quality, 50.0);
}

// Dither is on when the source has more bits than the target: 24 to 16 and 32 to 8 turn it on,
// while 16 to 24 and 16 to 16 leave it off.
TEST_F(CSTPrefHelperTest, ParametersForAPairOfFormats)
{
    struct Case {
        pliox::AudioSampleType source, target;
        int depth;
        bool dither;
    } cases[] = {
        {pliox::kAudioSampleType_24Bit, pliox::kAudioSampleType_16Bit, 16, true},
        {pliox::kAudioSampleType_16Bit, pliox::kAudioSampleType_24Bit, 24, false},
        {pliox::kAudioSampleType_32BitFloat, pliox::kAudioSampleType_8Bit, 8, true},
        {pliox::kAudioSampleType_16Bit, pliox::kAudioSampleType_16Bit, 16, false},
        // A type outside the four: depth 0, so dither from any numbered type.
        {pliox::kAudioSampleType_16Bit, pliox::kAudioSampleType_Unknown, 0, true},
    };
    for (const Case& c : cases) {
        // Source and target differ in channels and rate, so the checks below show that rate and
        // layout come from the target. The mix of 100 is the default for 1 to 2 channels.
        const hbe::ConvertSampleTypeParameters p =
            CST::GetDefaultParams(Format(1, c.source, 44100), Format(2, c.target, 96000));
        EXPECT_EQ(p.targetBitDepth, c.depth);
        EXPECT_EQ(p.dither, c.dither) << int(c.source) << "->" << int(c.target);
        EXPECT_EQ(p.targetSampleRate, 96000);
        EXPECT_EQ(p.targetChannelLayout, zvmediatypes::CreateStereoChannelLayout());
        EXPECT_EQ(p.leftMix, 100.0);
        EXPECT_EQ(p.quality, 50.0);
        EXPECT_EQ(int(p.ditherPDF), 1);
    }
    // The dither preference is not consulted here.
    CST::CommitDefaultDitherEnablement(false);
    // Going from 24 to 16 bits still asks for dither with the preference off, so a caller that
    // wants to respect the preference has to check it separately.
    EXPECT_TRUE(CST::GetDefaultParams(Format(2, pliox::kAudioSampleType_24Bit), Format(2, pliox::kAudioSampleType_16Bit)).dither);
}
