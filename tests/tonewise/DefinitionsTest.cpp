/*
 * Checks the built-in modes, the section definitions built from their configurations, and the
 * refusal of damaged configurations. A mode hands out a property list for each section model, and
 * the factory turns that list into a definition holding parameters, controls and the mappings from
 * parameters to effect parameters. Several tests look modes up in one shared descriptor cache, so
 * a test that changes its descriptors has to put the defaults back.
 */
#include <cmath>
#include <functional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/SectionConfigs.h"
#include "tonewise/SectionParams.h"
#include "tonewise/TonewiseConstants.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"

using tonewise::ParamDefinition;
using tonewise::SectionDefinition;
using zvcore::proplist::PropList;

namespace {

TEST(TonewiseModes, EveryModeHasATypeAndBuildsEverySection)
{
    const tonewise::AdjustmentsModeDescriptors modes = tonewise::GetDefaultAdjustmentsModeDescriptors();
    ASSERT_GE(modes.size(), 5u);
    // Collects the distinct mix types; comparing its size with the number of modes at the end
    // shows that no two modes share one.
    std::set<int> types;
    for (const tonewise::AdjustmentsModeDescriptor& mode : modes) {
        types.insert(mode.GetClipType());
        // Type 0 is what the unknown mode gives, so a real mode has to start at 1.
        EXPECT_GE(mode.GetClipType(), 1) << mode.GetModeID();
        EXPECT_LT(mode.GetClipType(), tonewise::kClipTypeCount) << mode.GetModeID();
        ASSERT_FALSE(mode.GetSections().empty());
        for (const std::string& model : mode.GetSections()) {
            PropList configuration;
            SectionDefinition definition;
            // ASSERT stops here because the definition below is built from this configuration and
            // everything after it reads that definition.
            ASSERT_TRUE(mode.GetModelConfiguration(model, configuration)) << mode.GetModeID() << " " << model;
            ASSERT_TRUE(tonewise::factory::CreateSectionModelDefinition(model, configuration, definition))
                << mode.GetModeID() << " " << model;
            EXPECT_EQ(definition.GetModelID(), model);
            EXPECT_TRUE(definition.GetEnableParam().IsValid());
            // A parameter's ID doubles as its index in this list, which is what lets the mappings
            // below be checked against the size of the list.
            const std::vector<ParamDefinition>& params = definition.GetParamDefinitions();
            for (size_t i = 0; i < params.size(); ++i)
                EXPECT_EQ(params[i].GetID(), int(i)) << model;
            for (const tonewise::ControlDefinition& control : definition.GetControlDefinitions()) {
                const zvcore::UTF16String& id = control.GetComponentID();
                boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> made =
                    zvaudiofilterhost::utility::CreateAudioFilter(id);
                // The effects host makes every effect the panel names.
                ASSERT_TRUE(made) << model << " " << control.GetControlKey();
                for (const auto& [param, mappings] : control.GetParameterMap()) {
                    // The cast makes a negative parameter number huge, so this one comparison
                    // refuses both ends of the range.
                    EXPECT_LT(size_t(param), params.size());
                    for (const tonewise::ParameterMapping& mapping : mappings) {
                        EXPECT_TRUE(mapping.IsWellFormed());
                        // The mapping's target is held against the parameter count of the effect
                        // actually created, so a mapping past the end of that effect's parameters
                        // is caught here.
                        EXPECT_LT(int(mapping.GetComponentParamIndex()), made->GetParameterCount()) << model;
                    }
                }
            }
        }
    }
    EXPECT_EQ(types.size(), modes.size()); // one mode per mix type
}

TEST(TonewiseModes, ModeDescriptorsGiveTheMixType)
{
    const tonewise::ModeDescriptorCache& cache = tonewise::ModeDescriptorCache::Get();
    // Starts at a value that differs from the expected one, so the check after the call shows that
    // the lookup really wrote its result.
    tonewise::ClipType type = tonewise::kClipType_Other;
    ASSERT_TRUE(cache.GetClipTypeFromAdjustmentsMode("mode_dialogue", type));
    EXPECT_EQ(type, tonewise::kClipType_Dialog);
    // The lookup accepts the unknown mode and gives type 0 for it, although IsValidMode() refuses
    // the same mode in the next test.
    ASSERT_TRUE(cache.GetClipTypeFromAdjustmentsMode(tonewise::kAdjustmentsModeUnknown, type));
    EXPECT_EQ(type, tonewise::kClipType_NotSet);
    // Set beforehand to a type the failed lookup has no reason to give: finding it unchanged shows
    // that a miss leaves the output alone.
    type = tonewise::kClipType_SFX;
    EXPECT_FALSE(cache.GetClipTypeFromAdjustmentsMode("nope", type));
    EXPECT_EQ(type, tonewise::kClipType_SFX);
    for (int t = 0; t < tonewise::kClipTypeCount; ++t)
        EXPECT_NE(tonewise::GetClipTypeNameKey(t), nullptr);
    // 7 and -1 lie on either side of the range the loop has just walked, and a number without a
    // name gives null.
    EXPECT_EQ(tonewise::GetClipTypeNameKey(7), nullptr);
    EXPECT_EQ(tonewise::GetClipTypeNameKey(-1), nullptr);
}

// The modes a script sees: their identifiers in byte order, which are valid (the unknown mode is
// not), and their display names through the localizer (each key's default text here).
TEST(TonewiseModes, ModeIdentifiersValidityAndDisplayNames)
{
    tonewise::ModeDescriptorCache& cache = tonewise::ModeDescriptorCache::Get();
    // The cache is shared by the whole process, so the test sets the state it expects instead of
    // relying on what ran before.
    cache.UseDefaultDescriptors();
    const std::set<std::string> modes = cache.GetAdjustmentsModes();
    EXPECT_EQ(modes, (std::set<std::string>{"mode_ambience", "mode_backgroundmusic", "mode_dialogue", "mode_music",
                                            "mode_other", "mode_sfx"}));
    for (const std::string& mode : modes)
        EXPECT_TRUE(cache.IsValidMode(mode)) << mode;
    // The last entry shows that the comparison is case-sensitive.
    const std::string refusedModes[] = {tonewise::kAdjustmentsModeUnknown, "not_set", "", "MODE_DIALOGUE"};
    for (const std::string& refused : refusedModes)
        EXPECT_FALSE(cache.IsValidMode(refused)) << refused;
    EXPECT_EQ(cache.GetAdjustmentsModeDisplayNameFromModeId("mode_dialogue"), u"Dialogue");
    EXPECT_EQ(cache.GetAdjustmentsModeDisplayNameFromModeId("mode_backgroundmusic"), u"Background Music");
    // An unknown mode gives an empty display name, not its identifier.
    EXPECT_EQ(cache.GetAdjustmentsModeDisplayNameFromModeId("nope"), u"");
    // A list naming no mode leaves none.
    cache.SetDescriptors(tonewise::AdjustmentsModeDescriptors{});
    EXPECT_TRUE(cache.GetAdjustmentsModes().empty());
    EXPECT_FALSE(cache.IsValidMode("mode_dialogue"));
    // Later tests in this process look up mode_dialogue in the same cache. The checks above are
    // all EXPECT, which carry on after a failure, so this line is still reached; an ASSERT among
    // them could return before it.
    cache.UseDefaultDescriptors();
}

TEST(TonewiseParams, FixedTablesFitTheirSections)
{
    using D = tonewise::SectionModelDurationParams;
    using L = tonewise::SectionModelLoudnessParams;
    using P = tonewise::SectionModelPanParams;
    struct Table {
        // A reference to the section's static table, which outlives this struct; nothing is
        // copied.
        const std::vector<ParamDefinition>& params;
        int count;
        // IDs of the parameters that must be read-only; any other ID in the table must be
        // writable.
        std::set<int> readOnly;
    };
    const Table tables[] = {{D::sParamDefinitions, D::kNumParams, {}},
                            {L::sParamDefinitions, L::kNumParams, {2, 3, 4}},
                            {P::sParamDefinitions, P::kNumParams, {2}}};
    for (const Table& t : tables) {
        // Has to stop the test on a mismatch, because the loop below indexes the table up to this
        // count.
        ASSERT_EQ(int(t.params.size()), t.count);
        for (int i = 0; i < t.count; ++i) {
            EXPECT_EQ(t.params[size_t(i)].GetID(), i);
            // Compares in both directions: for the loudness table, IDs 2, 3 and 4 must be
            // read-only and the rest must not be.
            EXPECT_EQ(t.params[size_t(i)].IsReadOnly(), t.readOnly.count(i) == 1) << t.params[size_t(i)].GetName();
        }
    }
    const ParamDefinition& target = D::sParamDefinitions[D::kTargetDuration];
    EXPECT_EQ(target.GetMinValue(), 0.0f);
    EXPECT_EQ(target.GetMaxValue(), 86400.0f);
    const ParamDefinition& pan = P::sParamDefinitions[P::kPan];
    EXPECT_EQ(pan.GetMinValue(), 0.0f);
    EXPECT_EQ(pan.GetMaxValue(), 1.0f);
    EXPECT_EQ(pan.GetDefaultValue(), 0.5f);

    // A default-constructed definition is invalid but still has a name in each of its three
    // spellings, so reading them needs no check first.
    const ParamDefinition invalid;
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_EQ(invalid.GetName(), "invalid_param");
    EXPECT_EQ(invalid.GetDisplayName(), "invalid param");
    EXPECT_EQ(invalid.GetConstantName(), "INVALID_PARAM");
}

TEST(TonewiseConfigurations, SectionKeysAndClarityRoles)
{
    const tonewise::AdjustmentsModeDescriptor* dialogue = tonewise::ModeDescriptorCache::Get().FindDescriptor("mode_dialogue");
    ASSERT_NE(dialogue, nullptr);
    PropList configuration;
    SectionDefinition clarity;
    ASSERT_TRUE(dialogue->GetModelConfiguration(tonewise::kModelClarity, configuration));
    ASSERT_TRUE(tonewise::factory::CreateSectionModelDefinition(tonewise::kModelClarity, configuration, clarity));
    EXPECT_EQ(clarity.GetSectionKey(), "ClaritySection");
    const std::vector<ParamDefinition>& params = clarity.GetParamDefinitions();
    // Stops the test when the size differs, since index 18 is read right after.
    ASSERT_EQ(params.size(), 20u);
    EXPECT_TRUE(params[18].IsInteger());
    EXPECT_EQ(params[18].GetMaxValue(), 3.0f);
    std::vector<std::string> eqPresets;
    EXPECT_TRUE(configuration.GetValue(tonewise::SectionClarityConfig::kConfig_EQPresets, eqPresets));
    // at() throws when the section has no control, which fails the test instead of reading past
    // the end.
    const tonewise::ControlDefinition& dynamics = clarity.GetControlDefinitions().at(0);
    EXPECT_EQ(dynamics.GetComponentID(), tonewise::SectionClarityConfig::GetDynamicsComponentID());
    // Parameter 1 switches the dynamics control on, and parameter 2 has to be among those mapped
    // to it.
    EXPECT_EQ(dynamics.GetEnableParamID(), 1);
    EXPECT_EQ(dynamics.GetParameterMap().count(2), 1u);

    SectionDefinition loudness;
    ASSERT_TRUE(dialogue->GetModelConfiguration(tonewise::kModelLoudness, configuration));
    ASSERT_TRUE(tonewise::factory::CreateSectionModelDefinition(tonewise::kModelLoudness, configuration, loudness));
    EXPECT_EQ(loudness.GetSectionKey(), "LoudnessSection");
    float value = 0.0f;
    // Starts at -1 because the expected standard is 0: a read that wrote nothing could not pass
    // for a right one.
    int32_t standard = -1;
    // The value is compared only after a successful read, so a number left over from the check
    // before cannot count as found.
    EXPECT_TRUE(configuration.GetValue(tonewise::SectionLoudnessConfig::kConfig_MinLoudness, value) && value == -35.0f);
    EXPECT_TRUE(configuration.GetValue(tonewise::SectionLoudnessConfig::kConfig_MaxLoudness, value) && value == -12.0f);
    EXPECT_TRUE(configuration.GetValue(tonewise::SectionLoudnessConfig::kConfig_DefaultLoudness, value) &&
                value == -23.0f);
    EXPECT_TRUE(configuration.GetValue(tonewise::SectionLoudnessConfig::kConfig_LoudnessStandard, standard) &&
                standard == 0);
}

TEST(TonewiseConfigurations, DynamicsThresholdFollowsTheMeasuredLevel)
{
    namespace dyn = zvaudiofilters::dynamics;
    // Gives the threshold the computed settings map an amount from 0 to 1 to, for a level reading
    // and a second one 20 lower. Without a threshold mapping it returns NAN, which fails each of
    // the comparisons below, since NAN is neither equal to nor less than anything.
    auto threshold = [](float average, float normalized) {
        for (const tonewise::ParameterMapping& m :
             tonewise::SectionClarityConfig::ComputeDynamicsProcessorSettings(average, average - 20.0f))
            if (m.GetComponentParamIndex() == dyn::kThresholdDb)
                return m.FromNormalized(normalized);
        return NAN;
    };
    EXPECT_FLOAT_EQ(threshold(-20.0f, 0.0f), -20.0f);
    // At the full amount the threshold lies 15 below the reading: -14.98 - 15 = -29.98.
    EXPECT_FLOAT_EQ(threshold(-14.98f, 1.0f), -29.98f);
    // At the same amount, a quieter reading must give a lower threshold.
    EXPECT_LT(threshold(-30.0f, 0.5f), threshold(-20.0f, 0.5f));
    // Both arguments are NAN here, as NAN - 20 is NAN too; the result equals that of a -20 reading
    // in the first check.
    EXPECT_FLOAT_EQ(threshold(NAN, 0.0f), -20.0f); // an unusable reading falls back
}

// A damaged configuration (from a session) is refused whole.
TEST(TonewiseConfigurations, DamagedConfigurationsAreRefused)
{
    PropList good;
    ASSERT_TRUE(tonewise::ModeDescriptorCache::Get().FindDescriptor("mode_dialogue")->GetModelConfiguration(
        tonewise::kModelRestoration, good));
    SectionDefinition definition;
    // The undamaged configuration must be accepted first; otherwise the refusals below would prove
    // nothing about the damages.
    ASSERT_TRUE(tonewise::factory::CreateSectionModelDefinition(tonewise::kModelRestoration, good, definition));

    // Walks down the named sub-lists and gives null once one is missing. The damages use the
    // result without a check, so their paths must exist in the good configuration.
    auto at = [](PropList& root, std::initializer_list<const char*> path) {
        PropList* list = &root;
        for (const char* key : path)
            list = list ? list->GetSubList(key) : nullptr;
        return list;
    };
    // One way to break a configuration; the text names it in the failure message.
    struct Damage {
        const char* what;
        std::function<void(PropList&)> apply;
    };
    // Entries of a list are stored under their index written as text, next to a "Count". So
    // "Params", "3" is the fourth parameter and its "ID" must be 3; writing 7 there breaks that
    // rule. Each entry damages a single spot, which ties a refusal to one rule.
    const Damage damages[] = {
        {"no section key", [](PropList& c) { c.RemoveValue("SectionKey"); }},
        {"enable parameter out of range", [](PropList& c) { c.SetValue("EnableParam", int32_t(40)); }},
        {"parameter count too large", [&](PropList& c) { at(c, {"Params"})->SetValue("Count", int32_t(100000)); }},
        {"negative parameter count", [&](PropList& c) { at(c, {"Params"})->SetValue("Count", int32_t(-1)); }},
        {"parameter entry missing", [&](PropList& c) { at(c, {"Params"})->RemoveValue("3"); }},
        {"parameter id not its index", [&](PropList& c) { at(c, {"Params", "3"})->SetValue("ID", int32_t(7)); }},
        {"bound of another type", [&](PropList& c) { at(c, {"Params", "2"})->SetValue("Bound1", "low"); }},
        {"default not a number", [&](PropList& c) { at(c, {"Params", "1"})->SetValue("Default", NAN); }},
        {"control count past the entries", [&](PropList& c) { at(c, {"Controls"})->SetValue("Count", int32_t(5)); }},
        {"control enable out of range",
         [&](PropList& c) { at(c, {"Controls", "0"})->SetValue("EnableParam", int32_t(-3)); }},
        {"control without effect", [&](PropList& c) { at(c, {"Controls", "0"})->SetValue("ComponentID", u""); }},
        {"mapping of an unknown parameter",
         [&](PropList& c) { at(c, {"Controls", "0", "Mappings", "0"})->SetValue("Param", int32_t(99)); }},
        {"unknown curve", [&](PropList& c) { at(c, {"Controls", "0", "Mappings", "0"})->SetValue("Curve", int32_t(12)); }},
        {"points that do not suit the curve",
         [&](PropList& c) { at(c, {"Controls", "0", "Mappings", "0"})->SetValue("Points", std::vector<float>{1.0f}); }},
        {"effect parameter index too large",
         [&](PropList& c) { at(c, {"Controls", "0", "Mappings", "0"})->SetValue("ComponentParam", uint32_t(1u << 20)); }},
        {"modifier of an unknown parameter",
         [&](PropList& c) { at(c, {"Controls", "0", "Mappings", "0"})->SetValue("ModifierParam", int32_t(50)); }},
        {"mappings missing", [&](PropList& c) { at(c, {"Controls", "0"})->RemoveValue("Mappings"); }},
    };
    for (const Damage& d : damages) {
        // Starts again from the good configuration for each entry. The test relies on this copy
        // sharing no sub-lists with it; otherwise the damages would add up and one refusal could
        // hide another's absence.
        PropList damaged = good;
        d.apply(damaged);
        SectionDefinition out;
        EXPECT_FALSE(tonewise::factory::CreateSectionModelDefinition(tonewise::kModelRestoration, damaged, out))
            << d.what;
        // A refusal must leave the output without a model ID, so a half-built definition cannot be
        // taken for a finished one.
        EXPECT_TRUE(out.GetModelID().empty()) << d.what;
    }
    // Here the configuration is good and only the model name is unknown; the next check turns that
    // round, with a known model and an empty configuration.
    EXPECT_FALSE(tonewise::factory::CreateSectionModelDefinition("model_nope", good, definition));
    EXPECT_FALSE(tonewise::factory::CreateSectionModelDefinition(tonewise::kModelRestoration, PropList(), definition));
}

} // namespace
