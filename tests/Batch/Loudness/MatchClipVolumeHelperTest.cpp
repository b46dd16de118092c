/*
 * Tests loudness matching of clips against an independent reference meter. The fixture builds a
 * session with one track, and most tests fill it with generated programmes of known loudness, hand
 * the clips to a helper and then let the queued work finish. Measuring and matching go on after
 * the call that starts them returns, so results, gains and undo history are read only once Settle
 * has pumped the main queue. Expected gains are simply target minus known loudness, and some tests
 * also mix the track and measure what is heard.
 */
#include <cmath>
#include <map>
#include <vector>

#include <gtest/gtest.h>

#include "Batch/Loudness/MatchClipVolumeHelper.h"
#include "LoudnessReference.h"
#include "MixTestSupport.h"
#include "RenderTestSupport.h"
#include "SessionTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioGainComp.h"
#include "hbe/Clip.h"
#include "zvundo/Action.h"

namespace mv = app::MatchVolumeUtils;

namespace {

constexpr int kRate = 48000;
// Four seconds, 192000 samples per channel. Tests start clips at multiples of six seconds, so
// neighbours on the track never overlap and two seconds stay empty between them.
constexpr int64_t kClipLength = kRate * 4;

class ClipLoudness : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(kRate * 40);
        track = sessiontest::AddTrack(session);
        opened = session->GetUndoer()->size();
    }
    // Runs what is still queued while the session and clips exist; the fixture's members are
    // destroyed only after this.
    void TearDown() override { asynctest::MainQueue().RunUntilIdle(); }

    // A stereo programme of noise and a tone that the reference reads at `lufs`, as a clip.
    sessiontest::ClipPtr AddProgramme(int64_t start, double lufs, unsigned seed = 1)
    {
        // The left channel is pink noise and the right a 440 Hz tone. Both are scaled together, so
        // lufs is the loudness of the pair and not of either channel. A different seed gives
        // different noise.
        const loudnesstest::Planes planes = loudnesstest::ScaledTo(
            {loudnesstest::PinkNoise(kClipLength, 0.2, seed), loudnesstest::Tone(kClipLength, 440.0, kRate, 0.1)},
            kRate, lufs);
        const auto source = rendertest::Generated(2, kClipLength, kRate,
                                                  [&](int c, int64_t i) { return planes[size_t(c)][size_t(i)]; });
        auto clip = sessiontest::AddClip(session, track, start, start + kClipLength, source);
        clips.push_back(clip);
        return clip;
    }

    // Converts to the helper's own pointer type. Clips a test adds without putting them in the
    // clips field are left out here and are not waited for by Settle.
    std::vector<app::MatchClipVolumeHelper::ClipPtr> All() const { return {clips.begin(), clips.end()}; }

    // Until the measurement and what it started have ended.
    void Settle()
    {
        EXPECT_TRUE(asynctest::PumpUntil([&] {
            // An idle session is not enough: a clip may still have a running or queued job, so
            // both must be clear before the wait ends.
            if (session->IsBusy())
                return false;
            for (const auto& clip : clips)
                if (clip->GetActiveProcessingJob() || clip->HasQueuedJobs())
                    return false;
            return true;
        }));
        asynctest::MainQueue().RunUntilIdle();
    }

    // Each clip's reading of the type.
    std::map<hbe::Clip*, float> Readings(mv::MatchType type)
    {
        std::map<hbe::Clip*, float> readings;
        app::MatchClipVolumeHelper helper(session, All(), zvcore::utility::Guid::Create());
        helper.MeasureLoudness(
            [&](const app::MatchClipVolumeHelper::ClipPtr& clip, const mv::StatisticResultData* data) {
                float value = 0.0f;
                if (data && mv::GetAnalysisValueForMatchVolumeType(*data, type, value))
                    readings[clip.get()] = value;
            },
            false, nullptr, nullptr);
        Settle();
        return readings;
    }

    static float GainDb(const sessiontest::ClipPtr& clip)
    {
        // The volume parameter is a linear factor: 1 gives 0 dB and 4 gives 12.04 dB.
        return 20.0f * std::log10(clip->GetVolumeComp()->GetParam(hbe::AudioGainComp::kVolume));
    }

    // Steps since the test's session was made (whose history begins with its opening).
    size_t HistorySize() const { return session->GetUndoer()->size() - opened; }

    sessiontest::SessionPtr session;
    sessiontest::TrackPtr track;
    size_t opened = 0;
    std::vector<sessiontest::ClipPtr> clips;
    // One id for the whole test, shared by the helpers it makes; Readings creates a fresh one on
    // each call.
    const zvcore::utility::Guid hash = zvcore::utility::Guid::Create();
};

TEST_F(ClipLoudness, MeasuresOnlyTheOnlineAudioClips)
{
    AddProgramme(0, -20.0);
    AddProgramme(kRate * 6, -25.0, 2);
    const auto offline = sessiontest::AddClip(session, track, kRate * 12, kRate * 13);
    ASSERT_TRUE(offline->IsOffline());
    // The two usable clips are mixed with a video clip and an offline one. The constructor must
    // drop those and keep the order of the rest, as GetClips is checked before any measuring.
    std::vector<app::MatchClipVolumeHelper::ClipPtr> given = {hbe::VideoClip::Create(nullptr), clips[0], offline,
                                                              clips[1]};
    app::MatchClipVolumeHelper helper(session, given, hash);
    EXPECT_EQ(helper.GetClips(), (std::vector<app::MatchClipVolumeHelper::ClipPtr>{clips[0], clips[1]}));

    std::map<hbe::Clip*, float> seen;
    helper.MeasureLoudness(
        [&](const app::MatchClipVolumeHelper::ClipPtr& clip, const mv::StatisticResultData* data) {
            float value = 0.0f;
            // A failed ASSERT in here leaves only the callback, not the test. The size check after
            // Settle catches a clip that was skipped that way.
            ASSERT_NE(data, nullptr);
            ASSERT_TRUE(mv::GetITUAverageVolumeFromStatsData(*data, value));
            seen[clip.get()] = value;
        },
        false, nullptr, nullptr);
    // Null keys show the measuring texts.
    EXPECT_EQ(session->GetBusyDescription(), u"Measuring clip loudness...");
    Settle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NEAR(seen[clips[0].get()], -20.0, 0.1);
    EXPECT_NEAR(seen[clips[1].get()], -25.0, 0.1);
}

TEST_F(ClipLoudness, ACancelledMeasurementReportsEveryClipWithoutData)
{
    AddProgramme(0, -20.0);
    AddProgramme(kRate * 6, -25.0, 2);
    app::MatchClipVolumeHelper helper(session, All(), hash);
    int calls = 0, withData = 0;
    helper.MeasureLoudness(
        [&](const app::MatchClipVolumeHelper::ClipPtr&, const mv::StatisticResultData* data) {
            ++calls;
            withData += data != nullptr;
        },
        false, nullptr, nullptr);
    // Cancelled before the main queue is pumped again. The callback must still come once per clip,
    // with null data, so a caller counting replies is not left waiting.
    session->CancelBusy();
    Settle();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(withData, 0);
    // Nothing is set from a cancelled measurement.
    helper.Execute(mv::kMatchType_EBU_R128, -23.0f, 0.5f, false);
    session->CancelBusy();
    Settle();
    EXPECT_EQ(HistorySize(), 0u);
}

TEST_F(ClipLoudness, AnEmptyCallbackStartsNothing)
{
    AddProgramme(0, -20.0);
    app::MatchClipVolumeHelper helper(session, All(), hash);
    helper.MeasureLoudness({}, false, nullptr, nullptr);
    EXPECT_FALSE(session->IsBusy());
    Settle();
}

TEST_F(ClipLoudness, MatchingSetsEachClipsGainInOneStepAndTheMixMeetsTheTarget)
{
    AddProgramme(0, -30.0);
    AddProgramme(kRate * 6, -18.0, 2);
    app::MatchClipVolumeHelper helper(session, All(), hash);
    helper.Execute(mv::kMatchType_EBU_R128, -23.0f, 0.5f, false);
    EXPECT_EQ(session->GetBusyDescription(), u"Matching clip loudness...");
    Settle();
    ASSERT_EQ(HistorySize(), 1u);
    EXPECT_EQ(session->GetUndoer()->CouldUndoAction()->GetActionString(), u"Set Clip Gain");
    // -23 - (-30) = +7 dB for the first clip and -23 - (-18) = -5 dB for the second, both within a
    // single undo step.
    EXPECT_NEAR(GainDb(clips[0]), 7.0, 0.15);
    EXPECT_NEAR(GainDb(clips[1]), -5.0, 0.15);
    // Each clip is mixed over its own range only, so the other clip and the gap cannot affect the
    // reading.
    for (const auto& clip : clips) {
        const auto mix = mixtest::Mix(session->GetMultitrackSequence(), clip->GetStartTime(), kClipLength);
        ASSERT_EQ(mix.size(), 2u);
        EXPECT_NEAR(loudnesstest::Measure(mix, kRate).integrated, -23.0, 0.2);
    }

    // The gain replaces the clip's gain: matching again changes nothing.
    helper.Execute(mv::kMatchType_EBU_R128, -23.0f, 0.5f, false);
    Settle();
    EXPECT_EQ(HistorySize(), 1u);

    ASSERT_TRUE(session->GetUndoer()->Undo());
    EXPECT_FLOAT_EQ(GainDb(clips[0]), 0.0f);
    EXPECT_FLOAT_EQ(GainDb(clips[1]), 0.0f);
}

TEST_F(ClipLoudness, AGainBeyondWhatTheClipCanHoldStopsAtItsMaximum)
{
    AddProgramme(0, -45.0);
    // The temporary helper is gone at the end of this statement, before Settle runs, so the match
    // has to finish without it.
    app::MatchClipVolumeHelper(session, All(), hash).Execute(mv::kMatchType_ITU1770, -23.0f, 0.5f, false);
    Settle();
    ASSERT_EQ(HistorySize(), 1u);
    // 12.04 dB is a linear volume of 4 (20 * log10(4)), well short of the 22 dB that -45 needs to
    // reach -23.
    EXPECT_NEAR(GainDb(clips[0]), 12.04, 0.01);
    // The caller hears of the clip left short: it needs about +22 dB.
    std::vector<std::pair<float, float>> told;
    app::MatchClipVolumeHelper(session, All(), hash)
        .Execute(mv::kMatchType_ITU1770, -23.0f, 0.5f, false,
                 [&told](const app::MatchClipVolumeHelper::ClipPtr&, float needed, float applied) {
                     told.emplace_back(needed, applied);
                 });
    Settle();
    // The report comes even though the clip already sits at its maximum. The needed gain is still
    // the full 22 dB, not the remaining 10, because the reading leaves out the gain already set.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(told[0].first, 22.0, 0.3);
    EXPECT_NEAR(told[0].second, 12.04, 0.01);
    // A second match asks for the same maximum and posts nothing.
    app::MatchClipVolumeHelper(session, All(), hash).Execute(mv::kMatchType_ITU1770, -23.0f, 0.5f, false);
    Settle();
    EXPECT_EQ(HistorySize(), 1u);
}

TEST_F(ClipLoudness, ASmallChangeIsMadeOnlyPastTheThreshold)
{
    AddProgramme(0, -20.0);
    const struct {
        const char* what;
        mv::MatchType type;
        float tolerance;
        bool changes;
    } cases[] = {
        {"a type that is not ITU-based: 0.1 dB", mv::kMatchType_TotalRMS, 0.01f, false},
        {"ITU within its tolerance", mv::kMatchType_ITU1770, 0.5f, false},
        {"ITU past a tighter tolerance", mv::kMatchType_ITU1770, 0.01f, true},
    };
    for (const auto& c : cases) {
        const float reading = Readings(c.type).at(clips[0].get());
        const size_t before = HistorySize();
        // The target is set from the clip's actual reading of the same type, so the change needed
        // is 0.05 dB in each case. That is under the fixed 0.1 dB for RMS despite the 0.01
        // tolerance, under 0.5 for the second case and over 0.01 for the third.
        app::MatchClipVolumeHelper(session, All(), hash).Execute(c.type, reading + 0.05f, c.tolerance, false);
        Settle();
        EXPECT_EQ(HistorySize(), before + (c.changes ? 1 : 0)) << c.what;
        EXPECT_NEAR(GainDb(clips[0]), c.changes ? 0.05f : 0.0f, 1e-3) << c.what;
    }
}

TEST_F(ClipLoudness, PerClipModeSetsEachClipFromItsOwnReading)
{
    AddProgramme(0, -30.0);
    AddProgramme(kRate * 6, -18.0, 2);
    AddProgramme(kRate * 12, -26.0, 3);
    app::MatchClipVolumeHelper(session, All(), hash).Execute(mv::kMatchType_EBU_R128, -23.0f, 0.5f, true);
    Settle();
    // With the last argument true each clip gets an undo step of its own, three here, where the
    // joint mode posts one for all.
    EXPECT_EQ(HistorySize(), 3u);
    EXPECT_NEAR(GainDb(clips[0]), 7.0, 0.15);
    EXPECT_NEAR(GainDb(clips[1]), -5.0, 0.15);
    EXPECT_NEAR(GainDb(clips[2]), 3.0, 0.15);
}

TEST_F(ClipLoudness, AMatchMarksTheClipsTrackForRenderingAgain)
{
    AddProgramme(0, -30.0);
    // Cleared after the clip is added, so that adding it cannot account for the flag seen at the
    // end.
    track->SetPreRenderDirtyState(false);
    app::MatchClipVolumeHelper(session, All(), hash).Execute(mv::kMatchType_EBU_R128, -23.0f, 0.5f, false);
    Settle();
    ASSERT_EQ(HistorySize(), 1u);
    EXPECT_TRUE(track->GetPreRenderDirtyState());
}

TEST_F(ClipLoudness, AMonoClipIsMatchedAsItsTrackPlaysIt)
{
    // A mono programme the reference reads at -30 LUFS alone: on the stereo track it plays on both
    // sides, 3 dB louder.
    const loudnesstest::Planes mono = loudnesstest::ScaledTo({loudnesstest::PinkNoise(kClipLength, 0.2, 4)}, kRate, -30.0);
    const auto source = rendertest::Generated(1, kClipLength, kRate, [&](int, int64_t i) { return mono[0][size_t(i)]; });
    const auto clip = sessiontest::AddClip(session, track, 0, kClipLength, source);
    // Added by hand because AddProgramme makes only stereo clips; without this All would be empty
    // and Settle would not wait for the clip's jobs.
    clips.push_back(clip);
    ASSERT_EQ(clip->GetPlaybackAudioSourceSequence()->GetChannelCount(), 1);

    // The same signal on two sides doubles the power, which adds 10 * log10(2) = 3.01 dB: -30
    // becomes -26.99.
    EXPECT_NEAR(Readings(mv::kMatchType_ITU1770).at(clip.get()), -26.99, 0.1) << "as the track plays it";
    std::map<hbe::Clip*, float> own;
    app::MatchClipVolumeHelper alone(session, All(), hash);
    // Must be set before measuring. The clip is then read from its single channel, without the 3
    // dB the stereo track adds.
    alone.SetMeasureAsPlayed(false);
    alone.MeasureLoudness(
        [&](const app::MatchClipVolumeHelper::ClipPtr& measured, const mv::StatisticResultData* data) {
            ASSERT_NE(data, nullptr);
            ASSERT_EQ(data->channelStatistics.size(), 1u);
            mv::GetITUAverageVolumeFromStatsData(*data, own[measured.get()]);
        },
        false, nullptr, nullptr);
    Settle();
    EXPECT_NEAR(own.at(clip.get()), -30.0, 0.1) << "its own channel";

    app::MatchClipVolumeHelper(session, All(), hash).Execute(mv::kMatchType_EBU_R128, -23.0f, 0.1f, false);
    Settle();
    // Matching goes by the played loudness: -23 - (-26.99) = 3.99 dB. Going by the clip's own -30
    // would give 7 dB and leave the mix about 3 dB too loud.
    EXPECT_NEAR(GainDb(clip), 3.99, 0.15);
    const auto mix = mixtest::Mix(session->GetMultitrackSequence(), 0, kClipLength);
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_NEAR(loudnesstest::Measure(mix, kRate).integrated, -23.0, 0.15);
}

} // namespace
