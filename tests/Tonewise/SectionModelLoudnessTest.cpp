// The loudness section over clips of pink noise at known levels (libebur128 reads them as the
// reference; the section measures through the back end's statistics).

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "Document/DocumentManager.h"
#include "LoudnessReference.h"
#include "RenderTestSupport.h"
#include "Multitrack/Document/ClipContentChangeDistributor.h"
#include "Multitrack/Document/DocumentActionHelper.h"
#include "SessionTestSupport.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/SectionModelLoudness.h"
#include "Tonewise/Tonewise.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioGainComp.h"
#include "tonewise/Actions.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionParams.h"

namespace tw = app::Tonewise;
using P = tonewise::SectionModelLoudnessParams;
using Model = boost::intrusive_ptr<tw::SectionModelLoudness>;

namespace {

constexpr int kRate = 48000;
constexpr int64_t kLength = kRate * 3;

// Tests add clips, build an active model for each and call Settle() wherever a measurement may be
// running, since results arrive asynchronously.
class SectionModelLoudness : public ::testing::Test {
protected:
    void SetUp() override
    {
        tw::InitializeTonewise();
        session = sessiontest::NewSession(kRate * 30);
        track = sessiontest::AddTrack(session);
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
    }
    // Work still waiting on the main queue runs first, while the session is registered and
    // Tonewise is up; shutting Tonewise down comes last, mirroring SetUp.
    void TearDown() override
    {
        asynctest::MainQueue().RunUntilIdle();
        app::DocumentManager::Get().SetActiveDocument(nullptr);
        app::DocumentManager::Get().RemoveDocument(session);
        tw::TerminateTonewise();
    }

    /// A clip of pink noise the reference reads at `lufs` (silence for NAN).
    sessiontest::ClipPtr AddNoise(double lufs)
    {
        loudnesstest::Planes planes = {loudnesstest::PinkNoise(kLength, 0.2, 1), loudnesstest::PinkNoise(kLength, 0.2, 2)};
        // NAN stands for silence and never compares equal, even to itself, hence isnan. Silence
        // has no loudness to scale from, so it skips ScaledTo.
        if (std::isnan(lufs))
            planes = {std::vector<float>(kLength), std::vector<float>(kLength)};
        else
            planes = loudnesstest::ScaledTo(planes, kRate, lufs);
        const auto source =
            rendertest::Generated(2, kLength, kRate, [&](int c, int64_t i) { return planes[size_t(c)][size_t(i)]; });
        // Clips are laid end to end with a one-second gap, so each takes four seconds of the
        // 30-second session; the seventh ends at 27 seconds and an eighth would run past the end.
        const int64_t start = int64_t(clips.size()) * (kLength + kRate);
        clips.push_back(sessiontest::AddClip(session, track, start, start + kLength, source));
        return clips.back();
    }
    Model Make(const sessiontest::ClipPtr& clip) const
    {
        Model model = new tw::SectionModelLoudness("mode_dialogue", {}, clip, session, false);
        model->SetActive(true);
        return model;
    }
    // Pumps until no clip has a running or queued job and the session is idle, then drains the
    // main queue once more so that callbacks posted by the last job have run before the test
    // checks anything. A wait that does not finish fails the test.
    void Settle()
    {
        EXPECT_TRUE(asynctest::PumpUntil([&] {
            for (const auto& clip : clips)
                if (clip->GetActiveProcessingJob() || clip->HasQueuedJobs())
                    return false;
            return !session->IsBusy();
        }));
        asynctest::MainQueue().RunUntilIdle();
    }
    // Reads a parameter in its own units. If the read fails the result stays NAN, which equals
    // nothing, so an EXPECT_EQ on an unreadable value fails instead of passing by chance; `code`
    // receives the status for tests that expect the failure.
    static float Physical(const Model& model, int id, int* code = nullptr)
    {
        float normalized = -1.0f, physical = NAN;
        const int read = model->GetParamNormalized(id, normalized);
        if (code)
            *code = read;
        if (read == tonewise::kResult_NoError)
            model->ToPhysical(id, normalized, physical);
        return physical;
    }
    static float Gain(const sessiontest::ClipPtr& clip) { return clip->GetVolumeComp()->GetParam(hbe::AudioGainComp::kVolume); }
    // Writes straight to the clip's volume component, bypassing the model, as a user moving the
    // clip gain would.
    static void SetGain(const sessiontest::ClipPtr& clip, float gain)
    {
        clip->GetVolumeComp()->SetParam(hbe::AudioGainComp::kVolume, gain);
    }

    sessiontest::SessionPtr session;
    sessiontest::TrackPtr track;
    std::vector<sessiontest::ClipPtr> clips;
};

TEST_F(SectionModelLoudness, MatchesEachClipToTheTarget)
{
    // Gains are linear factors, and the analysis status is 1 for a finished measurement and 2 for
    // one that gave no reading.
    struct Row {
        const char* what;
        double lufs;
        float gain;     // after the measurement
        int status;     // analysis status
        bool matching;  // automatic matching still on
    };
    // The target is -23 LUFS. From -30 that takes 7 dB, a factor of 10^(7/20), about 2.24. From
    // -45 it would take 22 dB, a factor of about 12.6, but the gain ends at 4 (about 12 dB),
    // leaving the clip near -33.
    const Row rows[] = {
        {"-30 LUFS is raised by 7 dB", -30.0, float(std::pow(10.0, 7.0 / 20.0)), 1, true},
        {"-23 LUFS meets the target", -23.0, 1.0f, 1, true},
        {"-45 LUFS stops at the gain's maximum, still below: kept on", -45.0, 4.0f, 1, true},
        {"silence gives no reading: matching off, the gain back to 1", NAN, 1.0f, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const auto clip = AddNoise(row.lufs);
        // Starts away from the expected gain in every row, so that a gain nobody touched cannot
        // pass.
        SetGain(clip, 2.0f);
        const Model model = Make(clip);
        ASSERT_EQ(model->SetParamNormalized(P::kAutoMatch, 1.0f), 0);
        EXPECT_EQ(Physical(model, P::kAnalysisStatus), 3.0f) << "measuring";
        EXPECT_FLOAT_EQ(Gain(clip), 2.0f) << "unchanged until the measurement ends";
        Settle();
        EXPECT_NEAR(Gain(clip), row.gain, 0.01);
        EXPECT_EQ(Physical(model, P::kAnalysisStatus), float(row.status));
        EXPECT_EQ(Physical(model, P::kAutoMatch), row.matching ? 1.0f : 0.0f);
        // The reading is compared with the source's level although the gain was 2 when matching
        // began: measured loudness leaves the clip gain out.
        if (row.status == 1)
            EXPECT_NEAR(Physical(model, P::kMeasuredLoudness), row.lufs, 0.1);
    }
}

TEST_F(SectionModelLoudness, FollowsTheUserAndItsOwnParameters)
{
    const auto clip = AddNoise(-30.0);
    const Model model = Make(clip);
    int code = 0;
    Physical(model, P::kMeasuredLoudness, &code);
    EXPECT_EQ(code, tonewise::kResult_ValueNotRetrievable) << "nothing measured yet";
    EXPECT_EQ(model->SetParamNormalized(P::kMeasuredLoudness, 0.5f), tonewise::kResult_ReadOnly);
    EXPECT_EQ(model->SetParamNormalized(6, 0.5f), tonewise::kResult_ParamNotRecognized);
    model->SetParamNormalized(P::kAutoMatch, 1.0f);
    Settle();
    // -30 measured plus the 7 dB of gain.
    EXPECT_NEAR(Physical(model, P::kLoudnessAfterGain), -23.0, 0.1);

    std::vector<std::pair<int, float>> heard;
    // Connected after the first match, so `heard` holds nothing from it, and declared after
    // `heard`, so it disconnects before the vector goes away.
    const boost::signals2::scoped_connection c =
        model->RegisterForModelChanges([&heard](int id, float value) { heard.emplace_back(id, value); });
    model->SetParamNormalized(P::kAutoMatch, 1.0f);
    EXPECT_TRUE(heard.empty()) << "its current value changes nothing";

    // A factor of 1.5 is about 3.5 dB and puts the clip near -26.5 LUFS, so matching can no longer
    // claim the target and switches itself off.
    SetGain(clip, 1.5f);
    EXPECT_EQ(Physical(model, P::kAutoMatch), 0.0f) << "the user moved the gain away from the target";
    EXPECT_FLOAT_EQ(Gain(clip), 1.5f) << "and keeps it";

    // No Settle() follows: the finished measurement is reused, so the gain is right as soon as the
    // call returns.
    model->SetParamNormalized(P::kAutoMatch, 1.0f);
    EXPECT_NEAR(Gain(clip), std::pow(10.0, 7.0 / 20.0), 0.01) << "matched at once from the measurement";
    model->SetParamNormalized(P::kAutoMatch, 0.0f);
    EXPECT_FLOAT_EQ(Gain(clip), 1.0f) << "matching off resets the gain";

    // Acts as a trigger rather than a value: 0.3 leaves the measurement in place, 0.7 discards it.
    // Matching is already off here, so nothing asks for a new one.
    model->SetParamNormalized(P::kDiscardMeasurement, 0.3f);
    EXPECT_EQ(Physical(model, P::kAnalysisStatus), 1.0f);
    model->SetParamNormalized(P::kDiscardMeasurement, 0.7f);
    Physical(model, P::kMeasuredLoudness, &code);
    EXPECT_EQ(code, tonewise::kResult_ValueNotRetrievable);
    EXPECT_EQ(Physical(model, P::kAnalysisStatus), 0.0f) << "and no new measurement";
}

TEST_F(SectionModelLoudness, AClipsAudioChangingDiscardsItsMeasurement)
{
    const auto on = AddNoise(-30.0), off = AddNoise(-30.0);
    // Puts the clips themselves into the same mode that Make() gives the models.
    for (const auto& clip : {on, off})
        boost::intrusive_ptr<tw::MixTypeClipModel>(new tw::MixTypeClipModel(clip))->SetAdjustmentsMode("mode_dialogue");
    const Model matched = Make(on);
    matched->SetParamNormalized(P::kAutoMatch, 1.0f);
    const Model handSet = Make(off);
    handSet->SetParamNormalized(P::kEnabled, 0.0f);
    SetGain(off, 2.0f);
    Settle();
    // The first measurement has to be complete, or the status of 3 below could be left over from
    // it.
    ASSERT_EQ(Physical(matched, P::kAnalysisStatus), 1.0f);

    // Both posts are checked without pumping the queue, so the reaction has to happen within the
    // call.
    app::ClipContentChangeDistributor::PostClipContentChanged(on, session);
    EXPECT_EQ(Physical(matched, P::kAnalysisStatus), 3.0f) << "the section and matching on: measured again";
    app::ClipContentChangeDistributor::PostClipContentChanged(off, session);
    EXPECT_EQ(Physical(handSet, P::kEnabled), 0.0f) << "the switch written back";
    EXPECT_FLOAT_EQ(Gain(off), 2.0f) << "the hand-set gain stays";
    Settle();
    // The audio is in fact the same, so measuring again must arrive at the same gain.
    EXPECT_NEAR(Gain(on), std::pow(10.0, 7.0 / 20.0), 0.01);
    EXPECT_EQ(Physical(handSet, P::kAnalysisStatus), 0.0f) << "a section that is off measures nothing";
}

TEST_F(SectionModelLoudness, APanelWriteIsOneUndoStep)
{
    const auto clip = AddNoise(-30.0);
    const Model model = Make(clip);
    const size_t before = session->GetUndoer()->size();
    // The helper acts on the active document, which is why SetUp makes the session active.
    ASSERT_TRUE(app::DocumentActionHelper::ExecuteActionOnActiveDocument(
        tonewise::CreateSetModelParamAction(model, P::kAutoMatch, 1.0f, u"Auto-Match")));
    Settle();
    ASSERT_NEAR(Gain(clip), std::pow(10.0, 7.0 / 20.0), 0.01);
    // The gain is written when the measurement ends, well after the action has returned, yet it
    // must join the action's undo step instead of adding a second one.
    EXPECT_EQ(session->GetUndoer()->size(), before + 1);
    // One undo takes back both the switch and the late gain change.
    session->GetUndoer()->Undo();
    EXPECT_FLOAT_EQ(Gain(clip), 1.0f);
    EXPECT_EQ(Physical(model, P::kAutoMatch), 0.0f);
}

} // namespace
