/*
 * Checks the loudness-matching settings and readings in two stages. The parameter tests build
 * settings objects and drive them through match types, to pin which values a type sets, carries
 * over, clamps or refuses. The reading tests turn scan statistics into the one number a match type
 * compares, first from hand-made per-channel data and then from real scans of generated audio. In
 * those scans libebur128 both sets the programme level and supplies the expected loudness and true
 * peak, so the scan is held against an independent meter. Each test builds its own objects, so
 * their order does not matter.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "Batch/Loudness/MatchVolumeUtils.h"
#include "LoudnessReference.h"
#include "RenderTestSupport.h"
#include "hbe/AnalyzeStatisticsOperation.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace mv = app::MatchVolumeUtils;

namespace {

TEST(MatchVolumeParameters, TypesDeriveDefaultsAndClampWhatHasNone)
{
    // One object goes through the whole test, so each expectation depends on the switches before
    // it. Inserting or reordering a SetMatchType call changes what the later lines see.
    mv::Parameters p;
    EXPECT_EQ(p.GetMatchType(), mv::kMatchType_ITU1770);
    EXPECT_TRUE(p.GetBoolParameter(mv::kParameter_UseLimiting));
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_TargetValue), -23.0);

    // To total RMS: the target lies in -40..0 and stays; tolerance and ceiling take the type's.
    ASSERT_TRUE(p.SetMatchType(mv::kMatchType_TotalRMS));
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_TargetValue), -23.0);
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_Tolerance), 0.1);
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_MaximumAmplitude), -0.1);
    // Limiting is still on here only because it was on before the switch; the same type reads
    // false further down, after a peak type has turned it off.
    EXPECT_TRUE(p.GetBoolParameter(mv::kParameter_UseLimiting));
    // A target a type takes but the next does not is clamped into the next one's range.
    ASSERT_TRUE(p.SetDoubleParameter(mv::kParameter_TargetValue, 0.0));
    // The target of 0 that total RMS accepted lies above the ITU range, so it comes back as -5,
    // the upper end of that range, and the switch itself still succeeds.
    ASSERT_TRUE(p.SetMatchType(mv::kMatchType_ITU1770));
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_TargetValue), -5.0);
    // The clamped -5 would otherwise travel on, since total RMS accepts it too; the target is put
    // back to -23 by hand.
    ASSERT_TRUE(p.SetMatchType(mv::kMatchType_TotalRMS));
    ASSERT_TRUE(p.SetDoubleParameter(mv::kParameter_TargetValue, -23.0));

    // Peak types switch limiting off; a type without a default for it keeps it off.
    ASSERT_TRUE(p.SetMatchType(mv::kMatchType_PeakAmplitude));
    EXPECT_FALSE(p.GetBoolParameter(mv::kParameter_UseLimiting));
    ASSERT_TRUE(p.SetMatchType(mv::kMatchType_TotalRMS));
    EXPECT_FALSE(p.GetBoolParameter(mv::kParameter_UseLimiting));

    // The broadcast standards fix their target; the look-ahead and release survive every change.
    ASSERT_TRUE(p.SetMatchType(mv::kMatchType_EBU_R128));
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_TargetValue), -23.0);
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_Tolerance), 0.5);
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_MaximumAmplitude), -1.0);
    ASSERT_TRUE(p.SetMatchType(mv::kMatchType_ATSC_A85));
    // The target moves from -23 to -24 without being set, which shows that the type imposes its
    // own value rather than keeping one that was carried over.
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_TargetValue), -24.0);
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_Tolerance), 2.0);
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_MaximumAmplitude), -2.0);
    // Nothing in this test sets these two times, so 12 and 200 are the values the object was
    // constructed with.
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_LookAheadTime), 12.0);
    EXPECT_DOUBLE_EQ(p.GetDoubleParameter(mv::kParameter_ReleaseTime), 200.0);
}

TEST(MatchVolumeParameters, RefusesValuesOutsideTheTypesRange)
{
    const mv::MatchType all[] = {mv::kMatchType_ITU1770,           mv::kMatchType_TotalRMS,
                                 mv::kMatchType_PeakAmplitude,     mv::kMatchType_TruePeakAmplitude,
                                 mv::kMatchType_AverageVolume,     mv::kMatchType_PerceivedVolume,
                                 mv::kMatchType_ATSC_A85,          mv::kMatchType_EBU_R128};
    for (mv::MatchType type : all) {
        // A fresh object per type keeps the values accepted for one type from leaking into the
        // checks of the next.
        mv::Parameters p;
        ASSERT_TRUE(p.SetMatchType(type));
        const bool itu = mv::IsITU1770BasedMatchType(type);
        const bool peak = mv::IsPeakAmplitudeBasedMatchType(type);
        // Limiting cannot go off for the ITU types, nor on for the peak types.
        EXPECT_EQ(p.SetBoolParameter(mv::kParameter_UseLimiting, false), !itu) << type;
        // Runs after the attempt to switch limiting off, so for a type that is neither ITU based
        // nor peak based it really turns limiting back on.
        EXPECT_EQ(p.SetBoolParameter(mv::kParameter_UseLimiting, true), !peak) << type;
        EXPECT_EQ(p.SetDoubleParameter(mv::kParameter_Tolerance, 0.2), itu) << type;
        // The cast makes a value that names no parameter. The setter must refuse it, and the
        // getters must answer 0 and false.
        EXPECT_FALSE(p.SetDoubleParameter(mv::Parameter(6), 1.0)) << type;
        EXPECT_EQ(p.GetDoubleParameter(mv::Parameter(6)), 0.0) << type;
        EXPECT_FALSE(p.GetBoolParameter(mv::Parameter(6))) << type;
        // NaN needs its own check because every ordered comparison with it is false, so a test for
        // "below minimum or above maximum" would let it through.
        EXPECT_FALSE(p.SetDoubleParameter(mv::kParameter_LookAheadTime, std::nan(""))) << type;
        // The pair brackets the lower limit of the release time: 30 is refused and 40 is accepted,
        // for every type.
        EXPECT_FALSE(p.SetDoubleParameter(mv::kParameter_ReleaseTime, 30.0)) << type;
        EXPECT_TRUE(p.SetDoubleParameter(mv::kParameter_ReleaseTime, 40.0)) << type;
        // The standards take no other target than their own.
        const bool fixedTarget = type == mv::kMatchType_ATSC_A85 || type == mv::kMatchType_EBU_R128;
        EXPECT_EQ(p.SetDoubleParameter(mv::kParameter_TargetValue, -20.0), !fixedTarget) << type;
        // A refused value changes nothing.
        const double before = p.GetDoubleParameter(mv::kParameter_MaximumAmplitude);
        // A ceiling of 3 is refused by every type. The next line compares exactly, so even a clamp
        // to the nearest allowed value would fail the test.
        EXPECT_FALSE(p.SetDoubleParameter(mv::kParameter_MaximumAmplitude, 3.0)) << type;
        EXPECT_EQ(p.GetDoubleParameter(mv::kParameter_MaximumAmplitude), before) << type;
        // Only the customised standards are custom.
        EXPECT_EQ(mv::AreCustomLoudnessValues(type, 1.0, -1.0), fixedTarget) << type;
    }
    // Tolerance 0.5 and ceiling -1 are EBU R128's own values, so they are not custom; changing the
    // ceiling alone to -2 is enough to make them so.
    EXPECT_FALSE(mv::AreCustomLoudnessValues(mv::kMatchType_EBU_R128, 0.5, -1.0));
    EXPECT_TRUE(mv::AreCustomLoudnessValues(mv::kMatchType_EBU_R128, 0.5, -2.0));
    // The outputs start at 1, a value no standard target here has, so an untouched output can be
    // told from a written one. The ITU type has no standard values: the call returns false and the
    // target stays 1.
    double target = 1, tolerance = 1, peak = 1;
    EXPECT_FALSE(mv::GetStandardValuesForMatchType(mv::kMatchType_ITU1770, target, tolerance, peak));
    EXPECT_EQ(target, 1.0);
    EXPECT_TRUE(mv::GetStandardValuesForMatchType(mv::kMatchType_EBU_R128, target, tolerance, peak));
    EXPECT_EQ(target, -23.0);
}

TEST(MatchVolumeParameters, UnitLabels)
{
    // Types are given as plain numbers so that values outside the enumeration, such as 42, can be
    // tested too; those fall back to dB.
    const struct {
        int type;
        const char16_t* label;
    } cases[] = {{0, u"LUFS"}, {1, u"dB"}, {2, u"dB"}, {3, u"dB"}, {4, u"dBTP"},
                 {5, u"dB"},   {6, u"dB"}, {7, u"LUFS"}, {8, u"LUFS"}, {42, u"dB"}};
    for (const auto& c : cases)
        EXPECT_EQ(mv::GetUnitLabelForMatchVolumeType(mv::MatchType(c.type)), c.label) << c.type;
}

// One level fills the peak, RMS, loudness and perceived fields alike, so the same helper serves
// whichever of them a type reads. The true peak is separate, and its default of -10 equals no
// reading expected in the table.
std::shared_ptr<dsp::StatData> Channel(double level, float truePeak = -10.0f)
{
    auto s = std::make_shared<dsp::StatData>();
    s->peakAmplitude = s->totalRMSAmplitude = s->loudness = s->perceivedLoudness = level;
    s->ituTruePeak = truePeak;
    return s;
}

TEST(MatchVolumeReadings, TurnAScanIntoTheNumberATypeCompares)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Averages are taken over linear amplitudes: 0 dB and -200 dB are 1 and almost 0, their mean
    // is 0.5, and that is -6.0206 dB, where averaging the decibels would give -100. A null channel
    // adds nothing to the sum but still counts in the divisor, so -6 dB beside it reads -12.0206.
    const struct {
        const char* what;
        std::vector<std::shared_ptr<dsp::StatData>> channels; // null: a channel without statistics
        float loudness;
        int type;
        bool has;
        float reading;
    } cases[] = {
        {"no channels: not even the ITU loudness", {}, -20.0f, 0, false, 0},
        {"no channels: the RMS", {}, -20.0f, 1, false, 0},
        {"two channels at -6 average to -6", {Channel(-6), Channel(-6)}, -20.0f, 1, true, -6.0f},
        {"amplitudes average, not decibels", {Channel(0), Channel(-200)}, -20.0f, 5, true, -6.0206f},
        {"perceived loudness likewise", {Channel(0), Channel(-200)}, -20.0f, 6, true, -6.0206f},
        {"a channel without statistics counts as silence", {Channel(-6), nullptr}, -20.0f, 1, true, -12.0206f},
        {"silence is no reading", {Channel(-300), Channel(-300)}, -20.0f, 1, false, 0},
        {"the highest peak", {Channel(-12), Channel(-3)}, -20.0f, 3, true, -3.0f},
        {"a NaN peak fails the peak", {Channel(-3), Channel(nan)}, -20.0f, 3, false, 0},
        {"the highest true peak", {Channel(-6, -4.5f), Channel(-6, -2.5f)}, -20.0f, 4, true, -2.5f},
        {"the ITU loudness of the range", {Channel(-6)}, -18.5f, 0, true, -18.5f},
        {"the broadcast types read it too", {Channel(-6)}, -18.5f, 8, true, -18.5f},
        {"a silent range has no ITU reading", {Channel(-6)}, -300.0f, 7, false, 0},
        {"type 2 is no type", {Channel(-6)}, -18.5f, 2, false, 0},
        {"nor is 9", {Channel(-6)}, -18.5f, 9, false, 0},
    };
    for (const auto& c : cases) {
        mv::StatisticResultData data;
        // A null pointer is stored under its index like any other entry, so the map still holds
        // two channels in the case with missing statistics.
        for (size_t i = 0; i < c.channels.size(); ++i)
            data.channelStatistics[int(i)] = c.channels[i];
        data.loudness = c.loudness;
        // The starting value matches no expected reading, so the last branch can detect a write
        // made despite a false return.
        float value = 123.0f;
        EXPECT_EQ(mv::GetAnalysisValueForMatchVolumeType(data, mv::MatchType(c.type), value), c.has) << c.what;
        if (c.has)
            EXPECT_NEAR(value, c.reading, 1e-3) << c.what;
        else
            EXPECT_EQ(value, 123.0f) << c.what << ": the output stays untouched";
    }
}

// The readings of a real scan agree with the reference: generated programmes of one to six
// channels between -30 and -10 LUFS.
TEST(MatchVolumeReadings, ScanLoudnessAgreesWithTheReference)
{
    using loudnesstest::Planes;
    constexpr int kRate = 48000;
    const size_t n = kRate * 6;
    // The gains of the planes only set the balance between channels, as each programme is scaled
    // to its lufs value later. The fourth plane of the 5.1 case is the LFE, which integrated
    // loudness leaves out although its peak still counts; a scan that included it would read well
    // above -23.
    const struct {
        const char* what;
        Planes planes;
        zvmediatypes::AudioChannelLayout layout;
        double lufs;
    } cases[] = {
        {"mono pink noise", {loudnesstest::PinkNoise(n, 0.3, 1)}, zvmediatypes::CreateMonoChannelLayout(), -30.0},
        {"stereo tones",
         {loudnesstest::Tone(n, 997.0, kRate, 0.3), loudnesstest::Tone(n, 440.0, kRate, 0.2)},
         zvmediatypes::CreateStereoChannelLayout(),
         -10.0},
        {"stereo noise and a tone",
         {loudnesstest::PinkNoise(n, 0.2, 2), loudnesstest::Tone(n, 3000.0, kRate, 0.1)},
         zvmediatypes::CreateStereoChannelLayout(),
         -18.0},
        {"5.1 noise with a loud LFE",
         {loudnesstest::PinkNoise(n, 0.2, 3), loudnesstest::PinkNoise(n, 0.2, 4), loudnesstest::PinkNoise(n, 0.1, 5),
          loudnesstest::PinkNoise(n, 0.6, 6), loudnesstest::PinkNoise(n, 0.05, 7), loudnesstest::PinkNoise(n, 0.08, 8)},
         zvmediatypes::CreateBroadcast51ChannelLayout(),
         -23.0},
    };
    zvcore::threads::RegisterMainThread();
    for (const auto& c : cases) {
        const Planes planes = loudnesstest::ScaledTo(c.planes, kRate, c.lufs);
        // Measured again after scaling, because the comparison also needs the true peak, which the
        // target loudness does not give.
        const auto reference = loudnesstest::Measure(planes, kRate);
        // The callback reads planes by reference. As planes is declared first in the loop body, it
        // outlives both sequence and scan.
        const auto sequence = rendertest::Generated(
            int(planes.size()), int64_t(n), kRate, [&](int ch, int64_t i) { return planes[size_t(ch)][size_t(i)]; },
            c.layout);
        hbe::AudioSourceChannelGroup channels;
        for (int ch = 0; ch < sequence->GetChannelCount(); ++ch)
            channels[ch] = sequence->GetAudioSourceChannel(ch);
        boost::intrusive_ptr<hbe::AnalyzeStatisticsOperation> scan(
            new hbe::AnalyzeStatisticsOperation(u"Scanning", u"Scan", sequence, channels, 0, int64_t(n)));
        scan->Initialize(50.0, true, true);
        // A failed scan ends the whole test here, as its statistics would mean nothing to the
        // checks below.
        ASSERT_TRUE(rendertest::RunQueued(scan)) << c.what;
        const mv::StatisticResultData data = scan->GetStatisticResultData();
        float loudness = 0.0f, truePeak = 0.0f;
        ASSERT_TRUE(mv::GetITUAverageVolumeFromStatsData(data, loudness)) << c.what;
        EXPECT_NEAR(loudness, reference.integrated, 0.1) << c.what;
        ASSERT_TRUE(mv::GetTruePeakAmplituedFromStatsData(data, truePeak)) << c.what;
        // The margin is wider than for loudness because a true peak is an estimate between
        // samples, and it shifts with the oversampling filter used.
        EXPECT_NEAR(truePeak, reference.truePeakDb, 0.2) << c.what;
    }
}

} // namespace
