/*
 * Exercises the library from lists of clips through actions down to the values that reach section
 * models. A test builds clip doubles, wraps them in a model, creates an action and runs it through
 * the installed executor, then looks at the clips and at the section models the factory made. The
 * executor and the factory function are shared by the whole library, so tests that run actions
 * hold a fixture that installs them and removes them again. Creating an action and executing it
 * are separate steps, and each can refuse in its own way.
 */
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "LibraryDoubles.h"
#include "TestModels.h"
#include "tonewise/Actions.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/ModelUtils.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/PresetsCache.h"
#include "tonewise/SectionParams.h"
#include "tonewise/Tonewise.h"
#include "tonewise/TonewiseConstants.h"

using tonewisetest::MemoryClipModel;
using tonewisetest::MemorySectionModel;
using zvcore::utility::Guid;

namespace {

// Sets the mode field directly, without SetAdjustmentsMode, so the clip's type stays
// kClipType_NotSet whatever mode is given.
boost::intrusive_ptr<MemoryClipModel> Clip(const std::string& mode = tonewise::kAdjustmentsModeUnknown)
{
    boost::intrusive_ptr<MemoryClipModel> clip = new MemoryClipModel();
    clip->mode = mode;
    return clip;
}

// The library up with an executor that runs at once and section models that keep their values in
// memory, one per section and call: what each made model is, by section.
struct Library {
    boost::intrusive_ptr<tonewisetest::ImmediateExecutor> executor = new tonewisetest::ImmediateExecutor();
    // Keyed by the section's model ID. A multimap, because clips in different modes can each cause
    // a model for the same section, and the tests count them.
    std::multimap<std::string, boost::intrusive_ptr<MemorySectionModel>> made;
    Library()
    {
        tonewise::Initialize(nullptr, executor, tonewise::GetDefaultAdjustmentsModeDescriptors());
        // The function captures this, so it must not outlive the fixture; the destructor takes it
        // out before the map it fills is destroyed.
        tonewise::factory::SetGenericFactoryFunction(
            [this](const std::string&, const tonewise::SectionDefinition& definition,
                   const boost::intrusive_ptr<tonewise::SessionHandlerInterface>&, const tonewise::ClipModelList&, bool,
                   boost::intrusive_ptr<tonewise::SectionModelInterface>& result) {
                // One value per parameter of the section, each starting at -1. That lies outside
                // the normalised range of 0 to 1, so a parameter that no one wrote can be told
                // from one that was set to 0.
                boost::intrusive_ptr<MemorySectionModel> model =
                    new MemorySectionModel(int(definition.GetParamDefinitions().size()), -1.0f);
                made.emplace(definition.GetModelID(), model);
                result = model;
            });
    }
    ~Library()
    {
        tonewise::factory::SetGenericFactoryFunction({});
        tonewise::Terminate();
    }
};

// A failed creation is reported but does not stop the test, and the caller then gets whatever the
// call left in the pointer.
boost::intrusive_ptr<tonewise::TonewiseModel> ModelOf(const tonewise::ClipModelList& clips)
{
    boost::intrusive_ptr<tonewise::TonewiseModel> model;
    EXPECT_TRUE(tonewise::factory::CreateTonewiseModelForClips(clips, model));
    return model;
}

} // namespace

TEST(TonewiseModel, IsMadeForClipsInTheirOrderAndNotForNone)
{
    boost::intrusive_ptr<tonewise::TonewiseModel> model;
    EXPECT_FALSE(tonewise::factory::CreateTonewiseModelForClips({}, model));
    EXPECT_FALSE(model);
    // One null entry refuses the whole list, even though the other clip is usable.
    EXPECT_FALSE(tonewise::factory::CreateTonewiseModelForClips({Clip(), nullptr}, model)) << "a null clip model";
    const auto a = Clip(), b = Clip();
    // An assertion rather than an expectation, since the next lines dereference the model.
    ASSERT_TRUE(tonewise::factory::CreateTonewiseModelForClips({a, b, a}, model));
    const tonewise::ClipModelList expected = {a, b, a};
    EXPECT_EQ(model->GetMixTypeClipModels(), expected) << "a clip given twice is modelled twice";
}

TEST(TonewiseModelUtils, ReadsTheModeAndPresetTheClipsShare)
{
    // A marker value, so the checks can tell an output that was left alone from one that was
    // written.
    std::string mode = "untouched";
    EXPECT_EQ(tonewise::modelutils::GetAdjustmentsMode({}, mode), tonewise::kResult_ValueNotRetrievable);
    EXPECT_EQ(tonewise::modelutils::GetAdjustmentsMode({Clip("mode_music"), Clip("mode_music")}, mode), 0);
    EXPECT_EQ(mode, "mode_music");
    mode = "untouched";
    // Clips that disagree give a result code and no mode, so the marker must survive.
    EXPECT_EQ(tonewise::modelutils::GetAdjustmentsMode({Clip("mode_music"), Clip("mode_sfx")}, mode),
              tonewise::kResult_ModelsDiffer);
    EXPECT_EQ(mode, "untouched");

    const auto a = Clip(), b = Clip();
    // Starts as a real GUID, so the nil found after the call must have been written by it.
    Guid guid = Guid::Create();
    const Guid kept = guid;
    EXPECT_EQ(tonewise::modelutils::GetUserPresetGuid({a, b}, guid), 0);
    EXPECT_TRUE(guid.IsNil()) << "no preset on either";
    a->guid = Guid::Create();
    // The call above set the output to nil; putting the known GUID back lets the next check show
    // that a failing read does not touch it.
    guid = kept;
    // Only a has a preset at this point, so a preset beside no preset counts as a difference too.
    EXPECT_NE(tonewise::modelutils::GetUserPresetGuid({a, b}, guid), 0) << "clips carry different presets";
    EXPECT_EQ(guid, kept);
    b->guid = a->guid;
    EXPECT_EQ(tonewise::modelutils::GetUserPresetGuid({a, b}, guid), 0);
    EXPECT_EQ(guid, a->guid);
}

// The parameter tables in code and the configurations in the mode descriptors describe the same
// sections, and this keeps them in step. A parameter added, removed or reordered on one side alone
// fails here.
TEST(TonewiseSectionParams, EveryModesConfigurationDefinesItsSectionsTable)
{
    const tonewise::ModeDescriptorCache& cache = tonewise::ModeDescriptorCache::Get();
    std::set<std::string> seen;
    for (const tonewise::AdjustmentsModeDescriptor& mode : cache.GetDescriptors())
        for (const std::string& model : mode.GetSections()) {
            const std::vector<tonewise::ParamDefinition>* table = tonewise::GetSectionParamDefinitions(model);
            // Stops the test on a missing table, because the comparisons below dereference it.
            ASSERT_NE(table, nullptr) << model;
            zvcore::proplist::PropList configuration;
            tonewise::SectionDefinition definition;
            ASSERT_TRUE(mode.GetModelConfiguration(model, configuration));
            ASSERT_TRUE(tonewise::factory::CreateSectionModelDefinition(model, configuration, definition))
                << mode.GetModeID() << " " << model;
            // Compares the whole list in order, so a section shown by several modes must be
            // defined alike in each of them.
            EXPECT_EQ(definition.GetParamDefinitions(), *table) << mode.GetModeID() << " " << model;
            // An ID must equal its position, since values are looked up by using the ID as an
            // index, as the in-memory model does.
            for (size_t i = 0; i < table->size(); ++i)
                EXPECT_EQ((*table)[i].GetID(), int(i)) << model << " position " << i;
            // A set, because modes share sections and each section must count once.
            seen.insert(model);
        }
    EXPECT_EQ(seen.size(), 8u) << "every section is shown by some mode";
    EXPECT_EQ(tonewise::GetSectionParamDefinitions("model_nope"), nullptr);
    // Each section's parameter count must match the size of its table; a parameter added to one
    // only would break this.
    EXPECT_EQ(tonewise::SectionModelRestorationParams::sParamDefinitions.size(),
              size_t(tonewise::SectionModelRestorationParams::kNumParams));
    EXPECT_EQ(tonewise::SectionModelClarityParams::sParamDefinitions.size(),
              size_t(tonewise::SectionModelClarityParams::kNumParams));
    EXPECT_EQ(tonewise::SectionModelVolumeParams::sParamDefinitions.size(),
              size_t(tonewise::SectionModelVolumeParams::kNumParams));
    EXPECT_EQ(tonewise::SectionModelSoundEffectsParams::sParamDefinitions.size(),
              size_t(tonewise::SectionModelSoundEffectsParams::kNumParams));
    EXPECT_EQ(tonewise::SectionModelStereoWidthParams::sParamDefinitions.size(),
              size_t(tonewise::SectionModelStereoWidthParams::kNumParams));
}

TEST(TonewiseMixTypeAction, SetsTheModeThenTheCurrentTemplatesDefaults)
{
    Library library;
    const auto a = Clip(), b = Clip();
    // Gives one clip a user preset, so the test can see it removed by the action and brought back
    // by the undo.
    a->guid = Guid::Create();
    const auto model = ModelOf({a, b});
    // Creation itself refuses a null model, a mode without a descriptor and "not_set", so there is
    // no action to execute.
    EXPECT_FALSE(tonewise::CreateSetMixTypeWithDefaultPresetAction(nullptr, "mode_music", u"x"));
    EXPECT_FALSE(tonewise::CreateSetMixTypeWithDefaultPresetAction(model, "mode_nope", u"x"));
    EXPECT_FALSE(tonewise::CreateSetMixTypeWithDefaultPresetAction(model, "not_set", u"x"));

    const auto action = tonewise::CreateSetMixTypeWithDefaultPresetAction(model, "mode_music", u"SCRIPTING");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->GetActionType(), tonewise::kActionType_SetMixTypeModelParam);
    EXPECT_TRUE(tonewise::ExecuteTonewiseActionWithoutUndo(action, false));
    EXPECT_EQ(a->mode, "mode_music");
    EXPECT_EQ(b->mode, "mode_music");
    EXPECT_TRUE(a->guid.IsNil()) << "the template's values, not a user preset";

    // Every section the mode shows took its writable parameters' defaults; read-only and derived
    // ones were left alone.
    const tonewise::AdjustmentsModeDescriptor* music = tonewise::ModeDescriptorCache::Get().FindDescriptor("mode_music");
    // Two clips, yet one model per section: both end up in the same mode and are served together.
    // Must hold before the lookups below, which dereference what they find without a check.
    ASSERT_EQ(library.made.size(), music->GetSections().size());
    const auto pan = library.made.find(tonewise::kModelPan)->second;
    EXPECT_FLOAT_EQ(pan->values[tonewise::SectionModelPanParams::kEnabled], 1.0f);
    EXPECT_FLOAT_EQ(pan->values[tonewise::SectionModelPanParams::kPan], 0.5f);
    // Still the starting -1, so the action never wrote it.
    EXPECT_FLOAT_EQ(pan->values[tonewise::SectionModelPanParams::kLocked], -1.0f) << "read-only";
    const auto duration = library.made.find(tonewise::kModelDuration)->second;
    EXPECT_FLOAT_EQ(duration->values[tonewise::SectionModelDurationParams::kSampleRate], -1.0f) << "derived";
    const auto volume = library.made.find(tonewise::kModelVolume)->second;
    // The default is stored normalised: (0 - -20) / (20 - -20) = 20 / 40 = 0.5.
    EXPECT_FLOAT_EQ(volume->values[tonewise::SectionModelVolumeParams::kGain], 0.5f) << "0 dB of -20..20";

    // Undo covers the clips and the sections: mode and preset return, and pan goes back to the -1
    // it held before the action.
    action->Undo();
    EXPECT_EQ(a->mode, tonewise::kAdjustmentsModeUnknown);
    EXPECT_FALSE(a->guid.IsNil());
    EXPECT_FLOAT_EQ(pan->values[tonewise::SectionModelPanParams::kPan], -1.0f);
}

TEST(TonewiseMixTypeAction, TheUnknownModeClearsTheModeOnly)
{
    Library library;
    const auto a = Clip("mode_dialogue");
    // Unlike "not_set", the unknown mode is a valid target, and it is how a clip's mode is
    // cleared.
    const auto action = tonewise::CreateSetMixTypeWithDefaultPresetAction(ModelOf({a}), tonewise::kAdjustmentsModeUnknown, u"");
    ASSERT_TRUE(action);
    EXPECT_TRUE(tonewise::ExecuteTonewiseActionWithoutUndo(action, false));
    EXPECT_EQ(a->mode, tonewise::kAdjustmentsModeUnknown);
    // No section model was even requested, so there were no defaults to write.
    EXPECT_TRUE(library.made.empty());
}

TEST(TonewiseMixTypeAction, ARefusedDefaultPutsEverythingBackAndTheExecutionAnswersFalse)
{
    Library library;
    // Replaces the function the fixture installed, so its map stays empty here; the fixture's
    // destructor still clears whichever function is set.
    tonewise::factory::SetGenericFactoryFunction(
        [](const std::string&, const tonewise::SectionDefinition& definition,
           const boost::intrusive_ptr<tonewise::SessionHandlerInterface>&, const tonewise::ClipModelList&, bool,
           boost::intrusive_ptr<tonewise::SectionModelInterface>& result) {
            boost::intrusive_ptr<MemorySectionModel> model = new MemorySectionModel(int(definition.GetParamDefinitions().size()));
            // Only the volume section refuses. Creating the action and setting the mode can
            // succeed, and the failure comes while defaults are being written.
            if (definition.GetModelID() == tonewise::kModelVolume)
                model->writeResult = tonewise::kResult_WriteRefused;
            result = model;
        });
    const auto a = Clip("mode_sfx");
    const auto action = tonewise::CreateSetMixTypeWithDefaultPresetAction(ModelOf({a}), "mode_music", u"");
    EXPECT_FALSE(tonewise::ExecuteTonewiseActionWithoutUndo(action, false));
    // The execution answers only true or false; the reason for the failure is kept with the action
    // and read from there.
    EXPECT_EQ(tonewise::GetActionResultCode(action), tonewise::kResult_WriteRefused);
    // The mode had to change before its sections could take defaults, so finding the old one shows
    // that the steps already done were undone.
    EXPECT_EQ(a->mode, "mode_sfx") << "all or nothing";
}

TEST(TonewiseUserPresetAction, WritesThePresetsValuesUnderEachClipsModeAndItsGuid)
{
    Library library;
    // Three clips with different needs: two modes that show different sections, and one clip with
    // no mode, for which no section applies.
    const auto music = Clip("mode_music"), dialogue = Clip("mode_dialogue"), none = Clip();
    tonewise::Preset<tonewise::UserPresetData> preset;
    preset.presetGuid = Guid::Create();
    // The preset was made from the configuration of a mode that none of the clips has; its values
    // must be applied all the same.
    preset.data.configGuid = tonewise::PresetsCache::GetDefaultConfigGuid("mode_sfx"); // another template
    preset.data.values[tonewise::kModelPan] = {{tonewise::SectionModelPanParams::kPan, 0.75f},
                                               {99, 0.5f}}; // past the table: passed over, no refusal
    preset.data.values[tonewise::kModelStereoWidth] = {{tonewise::SectionModelStereoWidthParams::kWidth, 0.25f}};
    EXPECT_FALSE(tonewise::CreateSetUserPresetAction(nullptr, preset, u""));
    tonewise::Preset<tonewise::UserPresetData> nullPreset = preset;
    // The copy differs from the valid preset only in its nil GUID, so that alone is what creation
    // refuses.
    nullPreset.presetGuid = Guid();
    EXPECT_FALSE(tonewise::CreateSetUserPresetAction(ModelOf({music}), nullPreset, u""));

    const auto action = tonewise::CreateSetUserPresetAction(ModelOf({music, dialogue, none}), preset, u"SCRIPTING");
    ASSERT_TRUE(action);
    EXPECT_TRUE(tonewise::ExecuteTonewiseActionWithoutUndo(action, false));
    // The clip without a mode takes the preset's GUID as well, although no values are written for
    // it.
    for (const auto& clip : {music, dialogue, none})
        EXPECT_EQ(clip->guid, preset.presetGuid);
    // Pan for both modes; stereo width only for music, which shows it.
    EXPECT_EQ(library.made.count(tonewise::kModelPan), 2u);
    // Asserted, because the lookup further down dereferences its result.
    ASSERT_EQ(library.made.count(tonewise::kModelStereoWidth), 1u);
    // Walks through both pan models, since a lookup by key alone would show just one of them.
    for (auto [it, end] = library.made.equal_range(tonewise::kModelPan); it != end; ++it) {
        EXPECT_FLOAT_EQ(it->second->values[tonewise::SectionModelPanParams::kPan], 0.75f);
    }
    EXPECT_FLOAT_EQ(library.made.find(tonewise::kModelStereoWidth)->second->values[2], 0.25f);
    action->Undo();
    // The clip had no preset before, so undo has to bring back nil.
    EXPECT_TRUE(music->guid.IsNil());
}

TEST(TonewiseExecution, AnswersFalseForNoActionNoExecutorOrARefusedWrite)
{
    {
        // The inner block ends the library's life before the last checks, which need it to be shut
        // down.
        Library library;
        EXPECT_FALSE(tonewise::ExecuteTonewiseActionWithoutUndo(nullptr, false));
        // A null action is turned away before the executor is asked, so its counter has not moved.
        EXPECT_EQ(library.executor->withoutUndo, 0);

        boost::intrusive_ptr<MemorySectionModel> section = new MemorySectionModel(3);
        EXPECT_TRUE(tonewise::ExecuteTonewiseActionWithoutUndo(tonewise::CreateSetModelParamAction(section, 2, 0.5f, u""), false));
        EXPECT_FLOAT_EQ(section->values[2], 0.5f);

        // IDs past the table, as a script's unsigned IDs arrive: 3, 2^31 and 2^32 - 1.
        for (const uint32_t id : {3u, 0x80000000u, 0xffffffffu}) {
            const auto action = tonewise::CreateSetModelParamAction(section, int(id), 0.25f, u"");
            EXPECT_FALSE(tonewise::ExecuteTonewiseActionWithoutUndo(action, false)) << id;
            EXPECT_EQ(tonewise::GetActionResultCode(action), tonewise::kResult_ParamNotRecognized) << id;
        }
        section->writeResult = tonewise::kResult_ReadOnly;
        const auto refused = tonewise::CreateSetModelParamAction(section, 1, 0.25f, u"");
        EXPECT_FALSE(tonewise::ExecuteTonewiseActionWithoutUndo(refused, false));
        EXPECT_EQ(tonewise::GetActionResultCode(refused), tonewise::kResult_ReadOnly);
        // The value from construction, so the refused write left nothing behind.
        EXPECT_FLOAT_EQ(section->values[1], 0.0f);

        // The executor now declines to run what it is handed. The model accepts writes again, so
        // the false answer can come only from the executor.
        library.executor->run = false;
        section->writeResult = tonewise::kResult_NoError;
        EXPECT_FALSE(tonewise::ExecuteTonewiseActionWithoutUndo(tonewise::CreateSetModelParamAction(section, 1, 0.25f, u""), false));
    }
    // Created after the fixture is gone, so the action has a willing model but nothing to execute
    // it.
    boost::intrusive_ptr<MemorySectionModel> section = new MemorySectionModel(3);
    EXPECT_FALSE(tonewise::ExecuteTonewiseActionWithoutUndo(tonewise::CreateSetModelParamAction(section, 1, 0.25f, u""), false))
        << "no executor installed";
    // Without an executor the action is not run directly as a fallback: the value is still the
    // initial 0.
    EXPECT_FLOAT_EQ(section->values[1], 0.0f);
}
