// The panel's actions run the way scripts run them: without a history, through the executor the
// panel installs, on a session that need not be the active one.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "AsyncTestOperations.h"
#include "Document/DocumentManager.h"
#include "SessionTestSupport.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/MixTypeUtils.h"
#include "Tonewise/SessionHandler.h"
#include "Tonewise/Tonewise.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioGainComp.h"
#include "tonewise/Actions.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/ModelUtils.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionParams.h"
#include "tonewise/Tonewise.h"
#include "tonewise/TonewiseConstants.h"

namespace tw = app::Tonewise;
using Pan = tonewise::SectionModelPanParams;

namespace {

// Two sessions, both clean at the start. The writes go to clips of `other` while `active` is the
// current document, so code that reaches for the current document instead of the clips' own
// session shows up as a change in the wrong place.
class TonewiseWithoutUndo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first: the tests run their actions through the executor set up here.
        tw::InitializeTonewise();
        active = sessiontest::NewSession(48000 * 10, u"Active.hvsx");
        other = sessiontest::NewSession(48000 * 10, u"Other.hvsx");
        const sessiontest::TrackPtr activeTrack = sessiontest::AddTrack(active);
        const sessiontest::TrackPtr otherTrack = sessiontest::AddTrack(other);
        activeClip = sessiontest::AddClip(active, activeTrack, 0, 48000);
        clips = {sessiontest::AddClip(other, otherTrack, 0, 48000), sessiontest::AddClip(other, otherTrack, 96000, 144000)};
        app::DocumentManager::Get().AddDocuments({active, other});
        app::DocumentManager::Get().SetActiveDocument(active);
        // Sizes are taken after the tracks and clips are in, so whatever the setup put into the
        // histories is not counted against the actions.
        activeHistory = active->GetUndoer()->size();
        otherHistory = other->GetUndoer()->size();
        // Later checks look for a session becoming dirty, which proves something only if it was
        // clean before. A fatal failure here keeps the test body from running.
        ASSERT_FALSE(active->IsDirty(app::Document::kDirtyState_Any));
        ASSERT_FALSE(other->IsDirty(app::Document::kDirtyState_Any));
    }
    void TearDown() override
    {
        // Queued work runs while the sessions are still registered; only then are they removed and
        // the panel shut down.
        asynctest::MainQueue().RunUntilIdle();
        app::DocumentManager::Get().SetActiveDocument(nullptr);
        app::DocumentManager::Get().RemoveDocuments({active, other});
        tw::TerminateTonewise();
    }

    // Builds new models on each call around the same two clips, so what one action changed is
    // visible through the next set.
    tonewise::ClipModelList ClipModels() const
    {
        tonewise::ClipModelList out;
        for (const sessiontest::ClipPtr& clip : clips)
            out.push_back(new tw::MixTypeClipModel(clip));
        return out;
    }
    // Makes and activates a section over the two clips in `other`. The handler follows the active
    // document, which is a different one, so the section must find its session through the clip
    // models. On failure it returns null after a non-fatal check, and callers assert on the
    // result.
    boost::intrusive_ptr<tonewise::SectionModelInterface> Section(const std::string& model, const std::string& mode)
    {
        boost::intrusive_ptr<tonewise::SectionModelInterface> out;
        boost::intrusive_ptr<tw::SessionHandler> handler = new tw::SessionHandler();
        EXPECT_TRUE(tonewise::factory::CreateSectionModel(model, mode, handler, ClipModels(), false, out));
        if (out)
            out->SetActive(true);
        return out;
    }
    // Covers three ways a write could stray: the dirty flag, the undo history and the mix type of
    // the clip.
    void ExpectActiveUntouched() const
    {
        EXPECT_FALSE(active->IsDirty(app::Document::kDirtyState_Any));
        EXPECT_EQ(active->GetUndoer()->size(), activeHistory);
        EXPECT_EQ(tw::MixTypeUtils::GetAdjustmentsMode(activeClip), tonewise::kAdjustmentsModeUnknown);
    }

    sessiontest::SessionPtr active, other;
    sessiontest::ClipPtr activeClip;
    std::vector<sessiontest::ClipPtr> clips;
    size_t activeHistory = 0, otherHistory = 0;
};

TEST_F(TonewiseWithoutUndo, AMixTypeSetOnASessionThatIsNotActiveChangesThatSessionOnly)
{
    boost::intrusive_ptr<tonewise::TonewiseModel> model;
    // One model stands for both clips, so a single action has to reach each of them.
    ASSERT_TRUE(tonewise::factory::CreateTonewiseModelForClips(ClipModels(), model));
    const auto action = tonewise::CreateSetMixTypeWithDefaultPresetAction(model, "mode_dialogue", u"SCRIPTING");
    ASSERT_TRUE(action);
    EXPECT_TRUE(tonewise::ExecuteTonewiseActionWithoutUndo(action, false));
    for (const sessiontest::ClipPtr& clip : clips) {
        // The mode and the clip type are separate readings, and setting the mix type has to bring
        // both into line.
        EXPECT_EQ(tw::MixTypeUtils::GetAdjustmentsMode(clip), "mode_dialogue");
        EXPECT_EQ(tw::MixTypeUtils::GetClipType(clip), tonewise::kClipType_Dialog);
    }
    std::string shared;
    // Status 0 says the clips agree, and `shared` then holds the mode they have in common.
    EXPECT_EQ(tonewise::modelutils::GetAdjustmentsMode(ClipModels(), shared), 0);
    EXPECT_EQ(shared, "mode_dialogue");
    EXPECT_TRUE(other->IsDirty(app::Document::kDirtyState_Any)) << "a close or an auto-save must keep the change";
    EXPECT_EQ(other->GetUndoer()->size(), otherHistory) << "no undo entry";
    ExpectActiveUntouched();

    // Back to no mix type.
    const auto clear = tonewise::CreateSetMixTypeWithDefaultPresetAction(model, tonewise::kAdjustmentsModeUnknown, u"");
    // Clearing uses the same action with the unknown mode, so there is no separate path for
    // removing a mix type.
    EXPECT_TRUE(tonewise::ExecuteTonewiseActionWithoutUndo(clear, false));
    EXPECT_EQ(tw::MixTypeUtils::GetAdjustmentsMode(clips[0]), tonewise::kAdjustmentsModeUnknown);
}

// The write has to arrive in every clip of the section, and reading it back through the section
// must give the same value.
TEST_F(TonewiseWithoutUndo, AParameterWriteMarksItsSessionChangedAndAddsNoUndoEntry)
{
    const auto pan = Section(tonewise::kModelPan, "mode_dialogue");
    ASSERT_TRUE(pan);
    // The full right end of the normalized range, which is 100 in the units of the volume
    // component.
    EXPECT_TRUE(tonewise::ExecuteTonewiseActionWithoutUndo(tonewise::CreateSetModelParamAction(pan, Pan::kPan, 1.0f, u""), false));
    float value = -1.0f;
    EXPECT_EQ(pan->GetParamNormalized(Pan::kPan, value), 0);
    EXPECT_FLOAT_EQ(value, 1.0f);
    for (const sessiontest::ClipPtr& clip : clips)
        EXPECT_FLOAT_EQ(clip->GetVolumeComp()->GetParam(hbe::AudioGainComp::kPan), 100.0f);
    EXPECT_TRUE(other->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_EQ(other->GetUndoer()->size(), otherHistory);
    ExpectActiveUntouched();
}

TEST_F(TonewiseWithoutUndo, ADurationWriteGoesToTheClipsOwnSessionWhateverIsActive)
{
    using Duration = tonewise::SectionModelDurationParams;
    // Another session active, then no document at all: the section still belongs to its clips' session.
    for (const bool noneActive : {false, true}) {
        SCOPED_TRACE(noneActive ? "no document active" : "another session active");
        // Done inside the loop, after the first pass, so the second one builds its section with no
        // current document to fall back on.
        if (noneActive)
            app::DocumentManager::Get().SetActiveDocument(nullptr);
        const auto duration = Section(tonewise::kModelDuration, "mode_dialogue");
        ASSERT_TRUE(duration);
        float rate = 0.0f, physical = 0.0f;
        // The rate is read as a normalized value like any other parameter and has to be converted
        // before it can be compared with the session's.
        EXPECT_EQ(duration->GetParamNormalized(Duration::kSampleRate, rate), 0);
        ASSERT_TRUE(duration->ToPhysical(Duration::kSampleRate, rate, physical));
        EXPECT_EQ(physical, float(other->GetAudioSampleRate())) << "the rate read is its own session's";
        // The clips are a second long with a second between them.
        const float seconds = noneActive ? 0.75f : 1.5f;
        float normalized = 0.0f;
        // Actions take normalized values, so seconds are converted by the section itself and the
        // test needs no knowledge of the range.
        ASSERT_TRUE(duration->ToNormalized(Duration::kTargetDuration, seconds, normalized));
        EXPECT_TRUE(tonewise::ExecuteTonewiseActionWithoutUndo(
            tonewise::CreateSetModelParamAction(duration, Duration::kTargetDuration, normalized, u""), false));
        // At 1.5 seconds the first clip would end at sample 72000, before the second starts at
        // 96000, so there is room to grow. The later 0.75 differs from both the original length
        // and the 1.5 of the first pass, so each pass has to change the clips.
        for (const sessiontest::ClipPtr& clip : clips)
            EXPECT_NEAR(double(clip->GetDuration()) / other->GetAudioSampleRate(), seconds, 1e-3);
        EXPECT_TRUE(other->IsDirty(app::Document::kDirtyState_Any));
        EXPECT_EQ(other->GetUndoer()->size(), otherHistory);
        ExpectActiveUntouched();
    }
}

// A refusal must be visible in two ways, a false answer and a result code kept on the action, and
// must not mark the session as changed.
TEST_F(TonewiseWithoutUndo, ARefusedWriteAnswersFalseAndLeavesTheSessionClean)
{
    const auto pan = Section(tonewise::kModelPan, "mode_dialogue");
    ASSERT_TRUE(pan);
    // IDs past the table as a script's unsigned IDs arrive (the count, 2^31, 2^32 - 1), and a
    // read-only parameter.
    const uint32_t past[] = {uint32_t(pan->GetNumParams()), 0x80000000u, 0xffffffffu};
    // The count is the first index past the end. As signed integers the other two turn negative,
    // -2147483648 and -1, so a check against the upper bound alone would let them through to the
    // table.
    for (const uint32_t id : past) {
        float value = -1.0f, physical = -1.0f;
        EXPECT_EQ(pan->GetParamNormalized(int(id), value), tonewise::kResult_ParamNotRecognized) << id;
        // The conversions answer with a plain bool and need the same range check, as they can be
        // called without a read or write before them.
        EXPECT_FALSE(pan->ToPhysical(int(id), 0.5f, physical)) << id;
        EXPECT_FALSE(pan->ToNormalized(int(id), 0.5f, physical)) << id;
        const auto action = tonewise::CreateSetModelParamAction(pan, int(id), 0.5f, u"");
        EXPECT_FALSE(tonewise::ExecuteTonewiseActionWithoutUndo(action, false)) << id;
        // The action keeps the reason after it has run, which lets a script tell an unknown ID
        // from a read-only parameter.
        EXPECT_EQ(tonewise::GetActionResultCode(action), tonewise::kResult_ParamNotRecognized) << id;
    }
    const auto locked = tonewise::CreateSetModelParamAction(pan, Pan::kLocked, 1.0f, u"");
    EXPECT_FALSE(tonewise::ExecuteTonewiseActionWithoutUndo(locked, false));
    EXPECT_EQ(tonewise::GetActionResultCode(locked), tonewise::kResult_ReadOnly);
    EXPECT_FALSE(other->IsDirty(app::Document::kDirtyState_Any));
    ExpectActiveUntouched();
}

// Runs over the names the factory lists, so a newly added section is held to the same rules
// without a change here.
TEST_F(TonewiseWithoutUndo, EverySectionRefusesIDsPastItsTableAndItsReadOnlyParameters)
{
    for (const std::string& name : tonewise::factory::GetModelNames()) {
        const auto section = Section(name, "mode_other"); // shows every section
        ASSERT_TRUE(section) << name;
        // IDs are indices into this table. A count that differs from its size would either hide
        // parameters or allow reads beyond the end.
        const std::vector<tonewise::ParamDefinition>& table = *tonewise::GetSectionParamDefinitions(name);
        EXPECT_EQ(section->GetNumParams(), int(table.size())) << name;
        for (const uint32_t id : {uint32_t(table.size()), 0x80000000u, 0xffffffffu})
            EXPECT_EQ(section->SetParamNormalized(int(id), 0.5f), tonewise::kResult_ParamNotRecognized) << name << " " << id;
        for (size_t i = 0; i < table.size(); ++i) {
            // Only read-only entries are written. Writable ones are left alone, as their writes
            // would really alter the clips.
            if (table[i].IsReadOnly()) {
                EXPECT_EQ(section->SetParamNormalized(int(i), 0.5f), tonewise::kResult_ReadOnly) << name << " " << i;
            }
        }
    }
}

// A null action is turned down both by the installed executor and by the library function in front
// of it, and neither call may dereference it.
TEST_F(TonewiseWithoutUndo, TheExecutorRefusesNoAction)
{
    const auto executor = tonewise::GetActionExecutor();
    ASSERT_TRUE(executor);
    EXPECT_FALSE(executor->ExecuteActionWithoutUndo(nullptr, false));
    EXPECT_FALSE(tonewise::ExecuteTonewiseActionWithoutUndo(nullptr, false));
}

TEST_F(TonewiseWithoutUndo, StartUpGivesTheLibraryAPresetsCacheAndStartingAgainIsNotNeeded)
{
    // Fatal when null, since the checks below go through this pointer.
    tonewise::ConfigurationManager* manager = tonewise::ConfigurationManager::Get();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->GetPresetsCache());
    // A mode has a current configuration right after start-up, before anyone has chosen one.
    EXPECT_FALSE(manager->GetCurrentConfigGuidForMode("mode_dialogue").IsNil());
    // Only the file name is looked for, because the folder in front of it depends on the machine
    // and the user.
    EXPECT_NE(zvcore::UTF16to8(tw::GetUserPresetsFile()).find("TonewiseUserPresets.json"), std::string::npos);
}

} // namespace
