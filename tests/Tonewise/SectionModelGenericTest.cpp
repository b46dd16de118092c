/*
 * Checks a section model, built from a hand-written definition, against a real clip and its effect
 * rack. The fixture puts one clip into a session and makes that the active document; tests then
 * build a model, write normalized parameters and compare three outcomes: the effect found in the
 * rack, the properties stored on the clip and the notices the model sent. Controls have to be
 * created before parameters are written, and notices are cleared before a step whose notices are
 * compared. Later tests cover control sharing, the model factories and, without the fixture, the
 * migration of preset values.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Document/DocumentManager.h"
#include "SessionTestSupport.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/SectionModelGeneric.h"
#include "Tonewise/SectionModelHelpers.h"
#include "Tonewise/SessionHandler.h"
#include "Tonewise/SimplifiedComponentControl.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/MediaReader.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionMultiModel.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"
#include "zvcore/debug/DebugDatabase.h"

namespace tw = app::Tonewise;
namespace fx = zvaudiofilters;
using tonewise::ControlDefinition;
using tonewise::ParamDefinition;
using tonewise::ParameterMapping;
using Notices = std::vector<std::pair<int, float>>;

namespace {

// Maps a section parameter linearly onto the effect parameter `index`: the parameter's minimum
// gives `a`, its maximum `b`. With 20 and 200, a value of 25 on a 0..100 scale gives 20 + 0.25 *
// 180 = 65. The default modifier of -1 adds no modifier binding.
ParameterMapping Linear(uint32_t index, float a, float b, int32_t modifier = -1)
{
    return ParameterMapping(index, tonewise::kMappingCurve_Linear, {a, b}, modifier);
}

/// Section on (0), the high-pass on (1), its cutoff as 0..100 (2), a modifier (3), a read-only
/// slope (4), a value without mapping (5), a second effect on (6) and its reduction (7).
std::vector<ParamDefinition> Params()
{
    // Ids match positions in the list. Parameter 0 defaults to 1, so a clip with nothing stored
    // has its section on, while both effect switches (1 and 6) default to off. Parameters 2 and 7
    // run over 0..100, so their normalized values are a hundredth of the physical ones.
    return {{0, 1.0f, 0.0f, 1.0f, 0, "on", "On", "ON"},
            {1, 0.0f, 0.0f, 1.0f, 0, "hp", "High-Pass", "HP"},
            {2, 50.0f, 0.0f, 100.0f, 0, "cutoff", "Cutoff", "CUTOFF"},
            {3, 1.0f, 0.0f, 1.0f, 0, "scale", "Scale", "SCALE"},
            {4, 1.0f, 0.0f, 1.0f, ParamDefinition::kFlag_ReadOnly, "slope", "Slope", "SLOPE"},
            {5, 0.5f, 0.0f, 1.0f, 0, "loose", "Loose", "LOOSE"},
            {6, 0.0f, 0.0f, 1.0f, 0, "gate", "Gate", "GATE"},
            {7, 50.0f, 0.0f, 100.0f, 0, "reduction", "Reduction", "REDUCTION"}};
}

// Gives each test the same parameters and varies just the controls and, for the factory tests, the
// model id that picks a creator.
tonewise::SectionDefinition Definition(std::vector<ControlDefinition> controls, std::string model = "model_test")
{
    // "TestSection" becomes the first part of the clip property paths, as in
    // "TestSection/HighPass/2/Value"; the tests spell these paths out, so the two must change
    // together.
    return tonewise::SectionDefinition(std::move(model), u"Test", {}, Params(), std::move(controls), "TestSection", 0);
}

// Switched by parameter 1. Parameter 5 has an empty mapping list, so it reaches no effect
// parameter but still counts as a binding and is stored under this control's path; that makes
// three bindings in all.
const ControlDefinition kHighPass(fx::kHighPassID, "HighPass", 1, false,
                                  {{2, {Linear(fx::highpass::kCutoffHz, 20.0f, 200.0f)}},
                                   {4, {Linear(fx::highpass::kSlope, 0.0f, 1.0f)}},
                                   {5, {}}});
// Switched by parameter 6. The reduction is the one mapping here with a modifier, parameter 3,
// which is why a model with both controls ends up with a single modifier binding.
const ControlDefinition kGate(fx::kNoiseGateID, "Gate", 6, false,
                              {{7, {Linear(fx::noisegate::kReductionDb, 0.0f, 40.0f, 3)}}});

class SectionModelGeneric : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(48000 * 10);
        clip = sessiontest::AddClip(session, sessiontest::AddTrack(session), 0, 48000);
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
    }
    // The debug database is shared by the whole process, so both switches are removed whether or
    // not the test set them; a value left behind would change how later tests drop effects. The
    // session stops being the active document before it is removed.
    void TearDown() override
    {
        zvcore::debug::DebugDatabase::Instance().RemoveValue("Tonewise.RemoveComponentsWhenSectionDisabled");
        zvcore::debug::DebugDatabase::Instance().RemoveValue("Tonewise.RemoveDisabledComponentsOnStopPlayback");
        app::DocumentManager::Get().SetActiveDocument(nullptr);
        app::DocumentManager::Get().RemoveDocument(session);
    }
    // Builds the model, then its controls, then listens. Controls do not come from the
    // constructor, so without the explicit call GetComponentControls() would have nothing to
    // index.
    boost::intrusive_ptr<tw::SectionModelGeneric> Make(const tonewise::SectionDefinition& definition, bool listen)
    {
        boost::intrusive_ptr<tw::SectionModelGeneric> model =
            new tw::SectionModelGeneric("mode_dialogue", clip, session, definition, listen);
        model->CreateComponentControls();
        // Assigning to the scoped connection drops the previous one, so after several calls in one
        // test `notices` is fed by the latest model alone.
        connection = model->RegisterForModelChanges([this](int id, float v) { notices.emplace_back(id, v); });
        return model;
    }
    // Finds the control's effect by comparing GUIDs across the rack's slots, passing over empty
    // ones. Null means that the clip has no rack or that no slot holds the effect, which is how
    // the tests tell "removed" from "powered off".
    boost::intrusive_ptr<hbe::AudioHvComp> Effect(const tw::SectionModelHalvernBase::ControlPtr& control) const
    {
        const auto rack = clip->GetAudioHvCompRack();
        for (unsigned slot = 0; rack && slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
            if (const auto c = rack->GetSlotHvComp(slot); c && c->GetGuid() == control->GetComponentGuid())
                return c;
        return nullptr;
    }
    // Tells whether a property exists, whatever its value: a stored false or 0 still counts. The
    // property's type is not known here, so the float, bool and string overloads are tried in turn
    // and the value read is dropped.
    bool Stored(const std::string& path) const
    {
        std::string ignored;
        float value = 0.0f;
        bool flag = false;
        return tw::GetClipProperty(clip, path, value) || tw::GetClipProperty(clip, path, flag) ||
               tw::GetClipProperty(clip, path, ignored);
    }

    sessiontest::SessionPtr session;
    sessiontest::ClipPtr clip;
    Notices notices;
    // Declared last and so destroyed first: the slot writes to `notices`, which has to outlive the
    // connection.
    boost::signals2::scoped_connection connection;
};

TEST_F(SectionModelGeneric, ParametersBoundToEffects)
{
    // A read-only parameter is bound without seeding its control: the slope stays the effect's own.
    tw::SetClipProperty(clip, "TestSection/HighPass/4/Value", 0.0f);
    // Stored before the model exists, so the effect must pick the value up when it is made: 25 of
    // 100 over 20..200 Hz is 65 Hz.
    tw::SetClipProperty(clip, "TestSection/HighPass/2/Value", 25.0f);
    const auto model = Make(Definition({kHighPass, kGate}), true);
    ASSERT_EQ(model->GetComponentControls().size(), 2u);
    const auto hp = model->GetComponentControls()[0];
    // The expected slope comes from a freshly made high-pass rather than from a constant, so the
    // check follows the effect's own default.
    const float slope = hbe::AudioHvCompRack::CreateSlotInfo(fx::kHighPassID, {}, true).component->GetParam(fx::highpass::kSlope);
    // The section needs no switching on first, since parameter 0 defaults to 1; this one write
    // therefore creates the effect.
    EXPECT_EQ(model->SetParamNormalized(1, 1.0f), 0);
    ASSERT_TRUE(Effect(hp)) << "switched on with the section on: made";
    EXPECT_FLOAT_EQ(Effect(hp)->GetParam(fx::highpass::kCutoffHz), 65.0f) << "the stored 25 of 0..100";
    EXPECT_EQ(Effect(hp)->GetParam(fx::highpass::kSlope), slope) << "read-only: not seeded";
    EXPECT_TRUE(Stored("TestSection/HighPass/UUID"));
    float normalized = -1.0f;
    EXPECT_EQ(model->GetParamNormalized(2, normalized), 0);
    EXPECT_NEAR(normalized, 0.25f, 1e-4);

    struct Write {
        const char* what;
        int id;
        float normalized;
        Notices heard; // what the section tells
    };
    // The order matters. The first row repeats the 0.25 that came from the stored 25, and the
    // second leaves the cutoff at 20 + 0.5 * 180 = 110 Hz, checked after the loop. The third
    // writes the default of parameter 5 and is still heard.
    const Write writes[] = {
        {"equal to what the effect reports: nothing", 2, 0.25f, {}},
        {"a new cutoff", 2, 0.5f, {{2, 0.5f}}},
        {"no value to read back (status 3): written though equal", 5, 0.5f, {{5, 0.5f}}},
    };
    for (const Write& w : writes) {
        notices.clear();
        EXPECT_EQ(model->SetParamNormalized(w.id, w.normalized), 0) << w.what;
        EXPECT_EQ(notices, w.heard) << w.what;
    }
    EXPECT_FLOAT_EQ(Effect(hp)->GetParam(fx::highpass::kCutoffHz), 110.0f);
    EXPECT_TRUE(Stored("TestSection/HighPass/5/Value"));

    // One control bound to three parameters is heard once.
    notices.clear();
    model->SetActive(true);
    // Changes the effect behind the model's back. 155 Hz maps back to (155 - 20) / 180 = 0.75, and
    // parameters 4 and 5, bound to the same control, must stay silent.
    Effect(hp)->SetParam(fx::highpass::kCutoffHz, 155.0f);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].first, 2);
    EXPECT_NEAR(notices[0].second, 0.75f, 1e-4);
    model->SetActive(false);

    // The modifier is bound once for its control, however many mappings it scales.
    EXPECT_EQ(model->GetModifierBindings().size(), 1u);
    // Repeats the binding the gate's reduction mapping already made; a duplicate must not be
    // added, so the count stays at 1.
    model->AddModifierBinding("Gate", 3, model->GetComponentControls()[1]);
    EXPECT_EQ(model->GetModifierBindings().size(), 1u);
}

TEST_F(SectionModelGeneric, SwitchingComponentsAndTheSection)
{
    // Effects switched off stay in the rack unless the section's own switch says otherwise.
    zvcore::debug::DebugDatabase::Instance().SetValue("Tonewise.RemoveDisabledComponentsOnStopPlayback", "false");
    const auto model = Make(Definition({kHighPass, kGate}), false);
    const auto hp = model->GetComponentControls()[0], gate = model->GetComponentControls()[1];
    // The section off: the high-pass switched on is not made, its flag stored on, no UUID.
    tw::SetClipProperty(clip, "TestSection/Enabled", false);
    model->SetParamNormalized(1, 1.0f);
    EXPECT_FALSE(Effect(hp));
    EXPECT_FALSE(Stored("TestSection/HighPass/UUID"));
    bool flag = false;
    EXPECT_TRUE(tw::GetClipProperty(clip, "TestSection/HighPass/Enabled", flag) && flag);
    // On again: the stored component follows; the gate, never switched by the section, is made
    // directly and left alone by the section's switch.
    model->SetParamNormalized(0, 1.0f);
    ASSERT_TRUE(Effect(hp));
    // Goes to the control itself instead of through parameter 6, so no enabled flag is stored for
    // the gate. The expectations on the gate further down depend on that.
    gate->SetEnabled(true, false);
    ASSERT_TRUE(Effect(gate));

    struct Off {
        const char* what;
        const char* removeSwitch; // nullptr: absent
        bool hpRemoved;
    };
    // The row without a switch has to come first, because a value set by a later row stays until
    // TearDown. Just the text "true" removes the effect; "1" does not count.
    const Off offs[] = {{"switch absent: powered off", nullptr, false},
                        {"switch \"1\": powered off", "1", false},
                        {"switch \"true\": removed", "true", true}};
    for (const Off& o : offs) {
        SCOPED_TRACE(o.what);
        // Each pass starts with the section on again, so that switching it off below is a real
        // change.
        model->SetParamNormalized(0, 1.0f);
        if (o.removeSwitch)
            zvcore::debug::DebugDatabase::Instance().SetValue("Tonewise.RemoveComponentsWhenSectionDisabled",
                                                               o.removeSwitch);
        model->SetParamNormalized(0, 0.0f);
        EXPECT_FALSE(hp->IsEnabled());
        // The control reads as disabled in all three rows; whether the effect is still in the rack
        // is what sets them apart.
        EXPECT_EQ(!Effect(hp), o.hpRemoved);
        EXPECT_TRUE(gate->IsEnabled()) << "no stored flag: untouched";
    }
    // Switching to the stored state does nothing, not even a notice.
    notices.clear();
    model->SetActive(true);
    // The last pass of the loop left the section at 0, so this writes the value already stored.
    EXPECT_EQ(model->SetParamNormalized(0, 0.0f), 0);
    EXPECT_TRUE(notices.empty());
    model->SetActive(false);
    // A component flag never stored reads as the definition's default (off), so that the panel's
    // action has a value to put back.
    float normalized = -1.0f;
    // The gate is running at this point, yet its parameter reads 0: the answer comes from the
    // flag's default, not from the effect's state.
    EXPECT_EQ(model->GetParamNormalized(6, normalized), tonewise::kResult_NoError);
    EXPECT_EQ(normalized, 0.0f);
}

TEST_F(SectionModelGeneric, ControlsOfTheDefinitionAndTheFactories)
{
    struct Case {
        const char* what;
        std::vector<ControlDefinition> controls;
        size_t listed, distinct, bindings;
    };
    // Same effect and same switch as kHighPass, but another name and a cutoff range of 100..1000
    // Hz, so the resulting frequency shows which mapping was used.
    const ControlDefinition later(fx::kHighPassID, "HighPass2", 1, false,
                                  {{2, {Linear(fx::highpass::kCutoffHz, 100.0f, 1000.0f)}}});
    const ControlDefinition empty(fx::kReverbID, "Reverb", 6, false, {});
    // In the shared case the bindings add up to three from kHighPass and one from the later
    // definition.
    const Case cases[] = {
        {"no control definitions", {}, 0, 0, 0},
        {"two definitions of one effect share a control", {kHighPass, later}, 2, 1, 4},
        {"an empty parameter map: listed, bound to nothing", {empty}, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto model = Make(Definition(c.controls), false);
        EXPECT_EQ(model->GetComponentControls().size(), c.listed);
        std::vector<tw::SectionModelHalvernBase::ComponentBinding> distinct;
        model->GetDistinctComponentBindings(distinct);
        // Distinct controls are gathered from the bindings, so a control that is listed but has
        // none does not appear.
        EXPECT_EQ(distinct.size(), c.bindings ? c.distinct : 0u);
        EXPECT_EQ(model->GetComponentBindings().size(), c.bindings);
        float normalized = -1.0f;
        EXPECT_EQ(model->GetParamNormalized(0, normalized), 0) << "the base serves the section switch";
        EXPECT_EQ(normalized, 1.0f);
    }
    // The later list wins for a parameter both map.
    const auto shared = Make(Definition({kHighPass, later}), false);
    ASSERT_EQ(shared->GetComponentControls()[0], shared->GetComponentControls()[1]);
    shared->SetParamNormalized(1, 1.0f);
    // Half of 100..1000 Hz is 100 + 0.5 * 900 = 550; the first definition would have given 110.
    shared->SetParamNormalized(2, 0.5f);
    EXPECT_FLOAT_EQ(Effect(shared->GetComponentControls()[0])->GetParam(fx::highpass::kCutoffHz), 550.0f);

    // A specialised model id goes to its creator, the latest registered.
    int first = 0, second = 0;
    // Makes a creator that counts its own calls, so that the two registrations under one id can be
    // told apart.
    const auto creator = [this](int& count) {
        return [this, &count](const std::string& mode, const tw::SectionModelGeneric::ClipPtr& c,
                              const boost::intrusive_ptr<app::MultitrackDocument>& d,
                              const tonewise::SectionDefinition& definition, bool listen) -> tw::SectionModelPtr {
            ++count;
            return new tw::SectionModelGeneric(mode, c, d, definition, listen);
        };
    };
    tw::SectionModelGeneric::RegisterSpecializedImplementation("model_special", creator(first));
    EXPECT_TRUE(tw::SectionModelGeneric::CreateSectionModel("m", clip, session, Definition({}, "model_special"), false));
    tw::SectionModelGeneric::RegisterSpecializedImplementation("model_special", creator(second));
    tw::CreateGenericSectionModelForClip("m", Definition({}, "model_special"), session, clip, false);
    // One call each: the second registration replaced the first, and both entry points look the
    // creator up. Had the first been kept, this would read (2, 0).
    EXPECT_EQ(std::make_pair(first, second), std::make_pair(1, 1));
    // A video clip gets no model, and the caller receives null.
    EXPECT_FALSE(tw::CreateGenericSectionModelForClip("m", Definition({}), session, hbe::VideoClip::Create(nullptr), false));

    // The generic factory: a multi-model for the application's handler only.
    boost::intrusive_ptr<tw::SessionHandler> handler = new tw::SessionHandler();
    tw::SectionModelPtr result;
    // With a handler but no clip models, the result is still a multi-model, just an empty one.
    tw::GenericSectionFactory("m", Definition({kHighPass}), handler, {}, false, result);
    const auto* multi = dynamic_cast<tonewise::SectionMultiModel*>(result.get());
    ASSERT_TRUE(multi);
    EXPECT_TRUE(multi->GetModels().empty());
    tw::SectionModelPtr kept = result;
    // Without a handler the output argument is left as it was, so `kept` still points to the
    // earlier result.
    tw::GenericSectionFactory("m", Definition({kHighPass}), nullptr, {new tw::MixTypeClipModel(clip)}, false, kept);
    EXPECT_EQ(kept, result);
    // One clip model in gives one section model inside, and the whole takes its name from the
    // definition's model id.
    tw::GenericSectionFactory("m", Definition({kHighPass}), handler, {new tw::MixTypeClipModel(clip)}, false, kept);
    ASSERT_EQ(dynamic_cast<tonewise::SectionMultiModel*>(kept.get())->GetModels().size(), 1u);
    EXPECT_EQ(kept->GetName(), "model_test");
}

TEST(SoundEffectsPresetMigration, AlwaysSucceedsAndClearsTheReverbPresetWhenItCannot)
{
    zvcore::proplist::PropList preset, configuration;
    configuration.SetValue("ReverbPresets", std::vector<std::string>{"Room", "Hall"});
    struct Case {
        const char* what;
        const char* named; // the preset's reverb preset; nullptr for none
        std::vector<float> values, after;
    };
    // "Hall" is at index 1 of the configured list, and the fourth value becomes 1 while the others
    // stay. When no preset is named, the second value is zeroed if there is one; the call returns
    // true either way.
    const Case cases[] = {
        {"cannot migrate, two values: the second cleared", nullptr, {0.4f, 0.7f}, {0.4f, 0.0f}},
        {"cannot migrate, one value: untouched", nullptr, {0.4f}, {0.4f}},
        {"migrated: the preset's place", "Hall", {0.1f, 0.7f, 0.2f, 0.3f}, {0.1f, 0.7f, 0.2f, 1.0f}},
    };
    for (const Case& c : cases) {
        zvcore::proplist::PropList p;
        if (c.named)
            p.SetValue("ReverbPresets", std::string(c.named));
        // Migration edits the values in place, so each case works on a copy.
        std::vector<float> values = c.values;
        EXPECT_TRUE(tonewise::ConfigurationManager::MigratePreset("model_soundeffects", p, configuration, values))
            << c.what;
        EXPECT_EQ(values, c.after) << c.what;
    }
}

} // namespace
