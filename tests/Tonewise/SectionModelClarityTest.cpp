/*
 * Checks the clarity section on clips of generated noise. Switching its dynamics on starts an
 * asynchronous loudness measurement; the levels it finds are kept in the clip's properties and
 * then configure a dynamics effect in the clip's rack. Some tests let the measurement run, others
 * store the two levels beforehand, which skips it and gives exact numbers to compare. A test that
 * measures has to settle the clip before it reads the final status or levels. Reactivation after a
 * gain change, cloned clips, stale status values and cancellation are covered as well.
 */
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "Batch/Loudness/MatchClipVolumeHelper.h"
#include "Document/DocumentManager.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeUtils.h"
#include "Tonewise/SectionModelClarity.h"
#include "Tonewise/SimplifiedComponentControl.h"
#include "Tonewise/Tonewise.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/MediaReader.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/SectionConfigs.h"
#include "zvaudiodsp/StatData.h"

namespace tw = app::Tonewise;

namespace {

constexpr int kRate = 48000;

class ClaritySection : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(kRate * 20);
        track = sessiontest::AddTrack(session);
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
        tw::InitializeTonewise();
        zvcore::proplist::PropList configuration;
        // A failed ASSERT ends SetUp and makes gtest skip the test body, so no test runs with an
        // unfilled definition. TearDown still runs and undoes the steps above.
        ASSERT_TRUE(tonewise::ConfigurationManager::Get()->GetModelConfiguration("mode_dialogue", "model_clarity",
                                                                                  configuration));
        ASSERT_TRUE(tonewise::factory::CreateSectionModelDefinition("model_clarity", configuration, definition));
    }
    void TearDown() override
    {
        // Pending main-queue work is run first, while the library and the session it may refer to
        // still exist.
        asynctest::MainQueue().RunUntilIdle();
        tw::TerminateTonewise();
        app::DocumentManager::Get().SetActiveDocument(nullptr);
        app::DocumentManager::Get().RemoveDocument(session);
    }

    /// Noise at `level` times full scale, channel 1 quieter than channel 0.
    sessiontest::ClipPtr NoiseClip(double level, int64_t start = 0)
    {
        const int64_t length = kRate * 2;
        // The engine sits behind a shared pointer because the lambda is not mutable and may be
        // copied: every copy then advances the same sequence. The fixed seed starts each clip's
        // noise at the same point.
        auto random = std::make_shared<std::mt19937>(3);
        const auto source = rendertest::Generated(2, length, kRate, [=](int c, int64_t) {
            std::uniform_real_distribution<float> white(-1.0f, 1.0f);
            // The factor 0.8 puts channel 1 about 1.94 dB below channel 0, so a mean over the
            // channels cannot be mistaken for the value of either one.
            return float(level * (c == 0 ? 1.0 : 0.8)) * white(*random);
        });
        auto clip = sessiontest::AddClip(session, track, start, start + length, source);
        tw::SetClipProperty(clip, tonewise::kAdjustmentsModeKey, std::string("mode_dialogue"));
        return clip;
    }
    boost::intrusive_ptr<tw::SectionModelClarity> Model(const sessiontest::ClipPtr& clip)
    {
        // Creation goes through the generic entry point, so the cast also proves that this class
        // is the one registered for the definition.
        auto model = boost::dynamic_pointer_cast<tw::SectionModelClarity>(
            tw::SectionModelGeneric::CreateSectionModel("mode_dialogue", clip, session, definition, false));
        EXPECT_TRUE(model) << "the registered class";
        return model;
    }
    static void Settle(const sessiontest::ClipPtr& clip)
    {
        // The end of measuring alone is not enough: the main queue is drained as well, so that
        // work still queued there is done before a test reads the clip.
        EXPECT_TRUE(asynctest::PumpUntil([&] { return !tw::SectionModelClarity::IsMeasuring(clip.get()); }));
        asynctest::MainQueue().RunUntilIdle();
    }
    static int Status(const sessiontest::ClipPtr& clip)
    {
        // Stays -1 when the clip has no stored status, which the tests tell apart from a stored 0.
        int status = -1;
        tw::GetClipProperty(clip, "ClaritySection/AnalysisStatus", status);
        return status;
    }
    static bool Levels(const sessiontest::ClipPtr& clip, float& first, float& second)
    {
        // True only if both levels are stored. When the first is missing the second is not even
        // read, so its variable keeps the old value.
        return tw::GetClipProperty(clip, "ClaritySection/RMSMin", first) &&
               tw::GetClipProperty(clip, "ClaritySection/RMSAvg", second);
    }
    boost::intrusive_ptr<hbe::AudioHvComp> Dynamics(const sessiontest::ClipPtr& clip) const
    {
        const auto rack = clip->GetAudioHvCompRack();
        // The effect is found by its identifier, since its slot is not fixed here. A clip without
        // a rack skips the loop and gives null.
        for (unsigned slot = 0; rack && slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
            if (const auto c = rack->GetSlotHvComp(slot);
                c && c->GetIdentifier() == tonewise::SectionClarityConfig::GetDynamicsComponentID())
                return c;
        return nullptr;
    }

    sessiontest::SessionPtr session;
    sessiontest::TrackPtr track;
    tonewise::SectionDefinition definition;
};

TEST_F(ClaritySection, MeasuresOnceAndKeepsTheMeansOfTheChannels)
{
    const sessiontest::ClipPtr clip = NoiseClip(0.1);
    const auto model = Model(clip);
    float normalized = -1.0f;
    // Parameter 18 reads the analysis status. Parameter 19 is the content-changed trigger: set to
    // 1, it discards stored levels.
    EXPECT_EQ(model->GetParamNormalized(18, normalized), 0);
    EXPECT_EQ(normalized, 0.0f) << "never measured";
    EXPECT_EQ(model->GetParamNormalized(19, normalized), 0);
    EXPECT_EQ(normalized, 0.0f);
    EXPECT_EQ(model->SetParamNormalized(19, 1.0f), 0);
    EXPECT_EQ(Status(clip), -1) << "nothing stored: nothing to discard";

    // Switching the dynamics on measures; off and on again while it runs, or on over on, does not.
    model->SetParamNormalized(1, 1.0f);
    // The status is 3 as soon as the switching call returns, without waiting for the measurement.
    // It becomes 1 when the levels are in, and 0 if the measurement is cancelled.
    EXPECT_EQ(Status(clip), 3);
    EXPECT_TRUE(tw::SectionModelClarity::IsMeasuring(clip.get()));
    model->SetParamNormalized(1, 0.0f);
    model->SetParamNormalized(1, 1.0f);
    Settle(clip);
    EXPECT_EQ(Status(clip), 1);
    model->SetParamNormalized(1, 1.0f);
    EXPECT_FALSE(tw::SectionModelClarity::IsMeasuring(clip.get())) << "on over on";

    // The two means, read as the measurement gives them per channel.
    float first = 0.0f, second = 0.0f;
    ASSERT_TRUE(Levels(clip, first, second));
    double average = 0.0, minimum = 0.0;
    // A separate helper measures the same clip, so the stored levels are compared with an
    // independent result and not with constants.
    app::MatchClipVolumeHelper reference(session, {clip}, zvcore::utility::Guid::Create());
    reference.MeasureLoudness(
        [&](const app::MatchClipVolumeHelper::ClipPtr&, const app::MatchVolumeUtils::StatisticResultData* data) {
            ASSERT_TRUE(data);
            for (const auto& [channel, stats] : data->channelStatistics) {
                // Divided by the two channels that NoiseClip generates, so the sums are means.
                average += stats->averageRMSAmplitude / 2.0;
                minimum += stats->minRMSAmplitude / 2.0;
            }
        },
        true, nullptr, nullptr);
    // The callback writes to local variables by reference, so the test must wait for it here
    // before they go out of scope.
    EXPECT_TRUE(asynctest::PumpUntil([&] { return average != 0.0; }));
    EXPECT_NEAR(first, average, 0.05) << "\"RMSMin\" keeps the average-RMS mean";
    EXPECT_NEAR(second, minimum, 0.05) << "\"RMSAvg\" keeps the minimum-RMS mean";
    ASSERT_TRUE(Dynamics(clip)) << "the dynamics effect is in the rack";

    // A content change discards the levels and, with the dynamics on, measures again.
    model->SetParamNormalized(19, 1.0f);
    // The old levels are gone before the new measurement has ended, so a reader in between finds
    // none and never stale ones.
    EXPECT_FALSE(Levels(clip, first, second));
    EXPECT_TRUE(tw::SectionModelClarity::IsMeasuring(clip.get()));
    Settle(clip);
    EXPECT_TRUE(Levels(clip, first, second));

    // An offline clip is not measured.
    const auto offline = sessiontest::AddClip(session, sessiontest::AddTrack(session), 0, kRate);
    // This clip was added without an audio source, so switching its dynamics on has nothing to
    // measure.
    const auto idle = Model(offline);
    idle->SetParamNormalized(1, 1.0f);
    EXPECT_FALSE(tw::SectionModelClarity::IsMeasuring(offline.get()));
}

TEST_F(ClaritySection, TheMappingFollowsTheLevelsAndTheClipGain)
{
    const sessiontest::ClipPtr clip = NoiseClip(0.1);
    tw::SetClipProperty(clip, "ClaritySection/RMSMin", -21.0f);
    tw::SetClipProperty(clip, "ClaritySection/RMSAvg", -42.0f);
    // The gain is linear: 2.0 is about 6.02 dB. The effect must therefore be set from -14.98 and
    // -35.98, not from the stored -21 and -42.
    clip->GetVolumeComp()->SetParam(hbe::AudioGainComp::kVolume, 2.0f);
    const auto model = Model(clip);
    model->SetParamNormalized(1, 1.0f);
    EXPECT_FALSE(tw::SectionModelClarity::IsMeasuring(clip.get())) << "stored levels: no measurement";
    model->SetParamNormalized(2, 0.7f);
    const auto dynamics = Dynamics(clip);
    ASSERT_TRUE(dynamics);
    const float gainDb = 20.0f * std::log10(2.0f);
    EXPECT_NEAR(-21.0f + gainDb, -14.98f, 0.01f);
    // The expected values come from the library's own mapping, evaluated at the amount 0.7 just
    // written to parameter 2. Each mapping names the effect parameter it drives.
    for (const tonewise::ParameterMapping& mapping :
         tonewise::SectionClarityConfig::ComputeDynamicsProcessorSettings(-21.0f + gainDb, -42.0f + gainDb))
        EXPECT_NEAR(dynamics->GetParam(int(mapping.GetComponentParamIndex())), mapping.FromNormalized(0.7f), 0.01f)
            << mapping.GetComponentParamIndex();
    float used = 0.0f;
    EXPECT_TRUE(tw::GetClipProperty(clip, "ClaritySection/UsedClipGainValue", used));

    // A louder clip: the threshold higher by the level difference.
    const sessiontest::ClipPtr louder = NoiseClip(0.1, kRate * 5);
    tw::SetClipProperty(louder, "ClaritySection/RMSMin", -11.0f);
    tw::SetClipProperty(louder, "ClaritySection/RMSAvg", -32.0f);
    louder->GetVolumeComp()->SetParam(hbe::AudioGainComp::kVolume, 2.0f);
    const auto loud = Model(louder);
    // Gain and amount equal those of the first clip, and both levels are 10 higher, so the
    // threshold has to move by those same 10.
    loud->SetParamNormalized(1, 1.0f);
    loud->SetParamNormalized(2, 0.7f);
    ASSERT_TRUE(Dynamics(louder));
    EXPECT_NEAR(Dynamics(louder)->GetParam(0) - dynamics->GetParam(0), 10.0f, 0.05f) << "the threshold";

    // Parameter 4 lives at its own path.
    model->SetParamNormalized(3, 1.0f);
    model->SetParamNormalized(4, 0.8f);
    float eq = 0.0f;
    // The path has a dot where the others have a slash. It holds the physical value: 0.8 of a
    // range up to 100 is 80.
    EXPECT_TRUE(tw::GetClipProperty(clip, "ClaritySection/EQ.Amount", eq));
    EXPECT_NEAR(eq, 80.0f, 1e-3);
}

TEST_F(ClaritySection, AStatusLeftFromAnotherRunDoesNotBlock)
{
    const sessiontest::ClipPtr clip = NoiseClip(0.1);
    // The clip says that it is being measured while nothing runs. The model must go by the live
    // state: parameter 18 reads 0 and switching on starts a real measurement, where trusting the
    // stored 3 would block it for good.
    tw::SetClipProperty(clip, "ClaritySection/AnalysisStatus", 3);
    const auto model = Model(clip);
    float normalized = -1.0f;
    model->GetParamNormalized(18, normalized);
    EXPECT_EQ(normalized, 0.0f) << "no measurement of this run: status 0";
    model->SetParamNormalized(1, 1.0f);
    EXPECT_TRUE(tw::SectionModelClarity::IsMeasuring(clip.get()));
    Settle(clip);
    EXPECT_EQ(Status(clip), 1);
}

TEST(ClarityPresetMigration, AlwaysSucceedsAndClearsValueThreeWhenItCannot)
{
    zvcore::proplist::PropList preset, configuration;
    std::vector<float> four{0.1f, 0.2f, 0.3f, 0.4f}, three{0.1f, 0.2f, 0.3f};
    // Migration reports success even with an empty preset. Just the value at index 3 is reset, 0.4
    // to 0, and a list of three is left as it is, not extended.
    EXPECT_TRUE(tw::SectionModelClarity::MigrateClarityPreset(preset, configuration, four));
    EXPECT_EQ(four, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.0f}));
    EXPECT_TRUE(tw::SectionModelClarity::MigrateClarityPreset(preset, configuration, three));
    EXPECT_EQ(three, (std::vector<float>{0.1f, 0.2f, 0.3f}));
}

} // namespace

namespace {

TEST_F(ClaritySection, ActivationReconfiguresForANewGainAndACopyKeepsItsMeasurement)
{
    const sessiontest::ClipPtr clip = NoiseClip(0.1);
    tw::SetClipProperty(clip, "ClaritySection/RMSMin", -21.0f);
    tw::SetClipProperty(clip, "ClaritySection/RMSAvg", -42.0f);
    const auto model = Model(clip);
    model->SetParamNormalized(1, 1.0f);
    ASSERT_TRUE(Dynamics(clip));
    float used = 0.0f;
    EXPECT_TRUE(tw::GetClipProperty(clip, "ClaritySection/UsedClipGainValue", used));
    // With the levels stored, switching on configures the effect at once and records the clip's
    // linear gain, still 1. Activation later compares against this record.
    EXPECT_EQ(used, 1.0f);

    struct Activation {
        const char* what;
        float gain;
        bool levelsStored;
        float usedAfter;
    };
    // The rows build on each other and must stay in this order: the second relies on the gain 2
    // recorded by the first, and the third changes the gain to 3 but expects the record to remain
    // 2.
    const Activation rows[] = {
        {"a changed gain: reconfigured from the stored levels", 2.0f, true, 2.0f},
        {"the same gain: nothing", 2.0f, true, 2.0f},
        {"no stored levels: nothing", 3.0f, false, 2.0f},
    };
    for (const Activation& a : rows) {
        SCOPED_TRACE(a.what);
        if (!a.levelsStored) {
            tw::RemoveClipProperty(clip, "ClaritySection/RMSMin");
            tw::RemoveClipProperty(clip, "ClaritySection/RMSAvg");
        }
        // The gain changes while the model is inactive, so nothing is heard at that moment and the
        // difference is found by the SetActive call that follows.
        clip->GetVolumeComp()->SetParam(hbe::AudioGainComp::kVolume, a.gain);
        model->SetActive(true);
        EXPECT_FALSE(tw::SectionModelClarity::IsMeasuring(clip.get())) << "activation never measures";
        tw::GetClipProperty(clip, "ClaritySection/UsedClipGainValue", used);
        EXPECT_EQ(used, a.usedAfter);
        model->SetActive(false);
    }

    // A copy keeps the clip's measurement and finds its own dynamics effect.
    tw::SetClipProperty(clip, "ClaritySection/RMSMin", -21.0f);
    // Both levels are put back because the last row removed them.
    tw::SetClipProperty(clip, "ClaritySection/RMSAvg", -42.0f);
    const auto copy = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip->Clone(true));
    float first = 0.0f, second = 0.0f;
    ASSERT_TRUE(Levels(copy, first, second));
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(-21.0f, -42.0f));
    std::string guid;
    ASSERT_TRUE(tw::GetClipProperty(copy, "ClaritySection/Dynamics/UUID", guid));
    ASSERT_TRUE(Dynamics(copy));
    // The clone has an effect of its own with a new GUID. The stored GUID must follow it, or the
    // copy's section would look for the original clip's effect.
    EXPECT_EQ(guid, Dynamics(copy)->GetGuid().AsStdString());
    EXPECT_NE(Dynamics(copy)->GetGuid(), Dynamics(clip)->GetGuid());
}

} // namespace

#include "hbe/AsyncOperation.h"
#include "hbe/AsyncQueueManager.h"

namespace {

TEST_F(ClaritySection, ACancelledMeasurementLeavesStatusZeroAndNothingConfigured)
{
    const sessiontest::ClipPtr clip = NoiseClip(0.1);
    const auto model = Model(clip);
    // The workers held busy, so the measurement is still waiting when it is cancelled.
    const std::vector<asynctest::BlockerPtr> blockers = asynctest::OccupyWorkers();
    model->SetParamNormalized(1, 1.0f);
    ASSERT_EQ(Status(clip), 3);
    const boost::intrusive_ptr<hbe::AsyncOperation> scan = clip->GetActiveProcessingJob();
    ASSERT_TRUE(scan) << "the clip's measurement";
    hbe::AsyncQueueManager::Cancel(scan);
    // Released after the cancel, so the scan could not finish first. The workers must be free
    // again before settling, because the cancelled job still has to end.
    asynctest::ReleaseAll(blockers);
    Settle(clip);
    EXPECT_EQ(Status(clip), 0);
    float first = 0.0f, second = 0.0f;
    EXPECT_FALSE(Levels(clip, first, second));
    // The recorded gain is written when the effect is configured, so its absence shows that a
    // cancelled measurement stops before that step.
    EXPECT_FALSE(tw::GetClipProperty(clip, "ClaritySection/UsedClipGainValue", first)) << "nothing configured";
    // The next switch-on measures again.
    model->SetParamNormalized(1, 0.0f);
    // The switch was turned off just before this, because on over on would start nothing.
    model->SetParamNormalized(1, 1.0f);
    EXPECT_TRUE(tw::SectionModelClarity::IsMeasuring(clip.get()));
    Settle(clip);
    EXPECT_EQ(Status(clip), 1);
}

} // namespace
