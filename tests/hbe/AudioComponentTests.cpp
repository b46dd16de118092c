/*
 * Checks audio components, both the mixer's own (fader, mute, gain, output) and those wrapping an
 * audio filter, along with their parameters, normalizers and keyframes. SetParam and GetParam work
 * in a parameter's own units, and for a wrapped filter they reach the filter's own value, while
 * keyframes hold normalised values at integer positions. Typically a test creates a component,
 * changes it, and compares the result with its filter, with a clone or with a second component.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include <boost/signals2/shared_connection_block.hpp>

#include "hbe/AudioComponent.h"
#include "hbe/AudioEffectCompGroup.h"
#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"
#include "hbe/AudioParamNormalizer.h"
#include "hbe/AudioTrack.h"
#include "hbe/ElasticStretchEffectParameters.h"
#include "hvc/components/ComponentIDs.h"
#include "hvc/components/Stretch.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterDescriptor.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace {

using hbe::AudioParamNormalizer;
using Scale = AudioParamNormalizer::Scale;

// The filter comes from the process-wide factory and is handed straight to the component, so a
// test reaches it afterwards through GetAudioFilter.
boost::intrusive_ptr<hbe::AudioHvComp> Component(const zvcore::UTF16String& id)
{
    return hbe::AudioHvComp::Create(zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(id));
}

TEST(AudioParamNormalizer, RoundTripsBothWaysOnBothScales)
{
    struct Row {
        float minimum, maximum;
        Scale scale;
        float plain, normalized; // a pair that stand for each other
    };
    // The range -96 to 6 spans 102, so 0 lies at 96 / 102. On the logarithmic scale the middle is
    // the geometric mean: sqrt(20 * 20000) = 632.4555 and sqrt(10 * 1000) = 100. A logarithm needs
    // a positive minimum, so the last row falls back to linear, where 0 is the middle of -1 to 1.
    const Row rows[] = {
        {-96.0f, 6.0f, Scale::Linear, 0.0f, 96.0f / 102.0f},
        {0.0f, 2.0f, Scale::Linear, 1.0f, 0.5f},
        {20.0f, 20000.0f, Scale::Logarithmic, 632.4555f, 0.5f}, // the geometric middle
        {10.0f, 1000.0f, Scale::Logarithmic, 100.0f, 0.5f},
        {-1.0f, 1.0f, Scale::Logarithmic, 0.0f, 0.5f}, // no positive range: linear
    };
    for (const Row& row : rows) {
        const AudioParamNormalizer n(row.minimum, row.maximum, row.scale);
        EXPECT_NEAR(n.Normalize(row.plain), row.normalized, 1e-6) << row.minimum;
        // The tolerance grows with the range because float rounding does: 0.02 for a maximum of
        // 20000, but 1e-6 for a maximum of 1.
        EXPECT_NEAR(n.Denormalize(row.normalized), row.plain, 1e-6 * std::abs(row.maximum)) << row.minimum;
        for (float x : {0.0f, 0.123f, 0.5f, 0.999f, 1.0f})
            EXPECT_NEAR(n.Normalize(n.Denormalize(x)), x, 1e-6) << row.minimum << " " << x;
        // Outside the range and NaN stay at the ends.
        EXPECT_EQ(n.Normalize(row.maximum * 10.0f + 10.0f), 1.0f);
        EXPECT_EQ(n.Denormalize(-3.0f), row.minimum);
        // NaN compares false with everything and can slip through a clamp built from comparisons;
        // it has to come out as 0, the lower end.
        EXPECT_EQ(n.Normalize(NAN), 0.0f);
    }
    EXPECT_EQ(AudioParamNormalizer(-1.0f, 1.0f, Scale::Logarithmic).GetScale(), Scale::Linear);
}

// Snapshots ask every component for both texts, so they are answered from storage the component
// kind (or its effect) keeps rather than made anew on each call.
TEST(AudioComponent, IdentityTextsOfEachKindAreKeptNotMadePerCall)
{
    const hbe::AudioFormat format = hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000);
    // make is a function and not a ready component, so that each row can produce two separate
    // instances for the comparison below.
    const struct {
        std::function<boost::intrusive_ptr<hbe::AudioComponent>()> make;
        std::u16string identifier, name;
    } rows[] = {
        {[] { return hbe::AudioFaderComp::Create(); }, u"hbe.Fader", u"Volume"},
        {[] { return hbe::AudioMuteComp::Create(); }, u"hbe.Mute", u"Mute"},
        {[&] { return hbe::AudioOutputComp::Create(format); }, u"hbe.Output", u"Output"},
        {[] { return hbe::AudioGainComp::Create(); }, u"hbe.ClipGain", u"Clip Volume"},
        {[&] { return hbe::AudioSendComp::Create(format); }, u"hbe.Send", u"Send"},
        {[] { return hbe::AudioEffectStageComp::Create(false); }, u"hbe.RackInput", u"Rack Input"},
        {[] { return hbe::AudioEffectStageComp::Create(true); }, u"hbe.RackOutput", u"Rack Output"},
        {[] { return hbe::AudioEffectCompGroup::Create(); }, u"hbe.RackGroup", u"Rack"},
        {[] { return hbe::AudioHvComp::CreateWithoutFilter(); }, u"", u""},
    };
    for (const auto& row : rows) {
        const auto first = row.make(), second = row.make();
        ASSERT_TRUE(first && second) << zvcore::UTF16to8(row.identifier);
        EXPECT_EQ(first->GetIdentifier(), row.identifier);
        EXPECT_EQ(first->GetDisplayName(), row.name) << zvcore::UTF16to8(row.identifier);
        // Compares addresses and not contents: two instances returning the same string object
        // shows that the text is kept per kind. This relies on the getters returning references,
        // and a getter that built its string on each call would fail here.
        EXPECT_EQ(&first->GetIdentifier(), &second->GetIdentifier()) << zvcore::UTF16to8(row.identifier);
        EXPECT_EQ(&first->GetDisplayName(), &second->GetDisplayName()) << zvcore::UTF16to8(row.identifier);
    }
}

// An effect's texts are its effect's, read at the time of asking: a rename shows at once, and
// clearing it goes back to the kind's name.
TEST(AudioHvComp, DisplayNameFollowsItsEffect)
{
    const auto component = Component(hvc::components::kStretchComponentID);
    ASSERT_TRUE(component);
    const auto filter = component->GetAudioFilter();
    const zvcore::UTF16String kindName = filter->GetDescriptor().GetName();
    ASSERT_FALSE(kindName.empty());
    EXPECT_EQ(component->GetDisplayName(), kindName);
    filter->SetDisplayName(u"A stretch of the chorus, named at length");
    EXPECT_EQ(component->GetDisplayName(), u"A stretch of the chorus, named at length");
    filter->SetDisplayName({});
    EXPECT_EQ(component->GetDisplayName(), kindName);
    // The identifier comes from the descriptor, so renaming the effect does not touch it.
    EXPECT_EQ(component->GetIdentifier(), filter->GetDescriptor().GetUniqueID());
}

TEST(AudioHvComp, ParametersAreTheEffectsInDescriptorOrder)
{
    const auto component = Component(hvc::components::kStretchComponentID);
    ASSERT_TRUE(component);
    const auto filter = component->GetAudioFilter();
    const auto params = component->GetAudioParams();
    ASSERT_TRUE(params);
    ASSERT_EQ(params->GetNumParams(), unsigned(filter->GetParameterCount()));
    EXPECT_EQ(component->GetIdentifier(), hvc::components::kStretchComponentID);
    EXPECT_EQ(component->GetDisplayName(), filter->GetDisplayName());

    // The effect's own index constants work as positions in this list because the parameters keep
    // the descriptor's order.
    const auto percent = params->GetAudioParam(hvc::components::Stretch::kStretchPercent);
    ASSERT_TRUE(percent);
    EXPECT_EQ(percent->GetName(), u"StretchPercent");
    ASSERT_TRUE(percent->GetNormalizer());
    // On a logarithmic scale, the normalised default of 0.5 checked next means that the default
    // value is the geometric middle of the range and not its arithmetic middle.
    EXPECT_EQ(percent->GetNormalizer()->GetScale(), Scale::Logarithmic);
    // The default of its keyframes is the default value, normalised.
    EXPECT_NEAR(percent->GetKeyframeContainer().GetDefaultValue(), 0.5f, 1e-6);
    EXPECT_EQ(params->GetAudioParam(hvc::components::Stretch::kPitchSemitones)->GetNormalizer()->GetScale(),
              Scale::Linear);
    // Valid indices run from 0 to GetNumParams() - 1; one past the end and -1 both give null, so
    // callers have to check the result.
    EXPECT_FALSE(params->GetAudioParam(int(params->GetNumParams())));
    EXPECT_FALSE(params->GetAudioParam(-1));
    // The reads without a reference answer as the ones that take one, past both ends too.
    EXPECT_EQ(component->PeekAudioParams(), params.get());
    for (int index = -1; index <= int(params->GetNumParams()); ++index)
        EXPECT_EQ(params->PeekAudioParam(index), params->GetAudioParam(index).get()) << index;
    EXPECT_EQ(&percent->GetKeyframeContainer().PeekCurve(), percent->GetKeyframeContainer().GetCurve().get());

    // Values are the effect's own, both ways.
    EXPECT_TRUE(component->SetParam(hvc::components::Stretch::kStretchPercent, 150.0f));
    EXPECT_EQ(filter->GetParameter(hvc::components::Stretch::kStretchPercent), 150.0f);
    // The effect limits the value itself: 99 written straight to the filter reads back through the
    // component as 36.
    filter->SetParameter(hvc::components::Stretch::kPitchSemitones, 99.0f);
    EXPECT_EQ(component->GetParam(hvc::components::Stretch::kPitchSemitones), 36.0f);
    // This effect has no parameter 22, so setting it reports false and reading it gives 0. A 0
    // from GetParam therefore does not tell a missing parameter from one whose value is 0.
    EXPECT_FALSE(component->SetParam(22, 1.0f));
    EXPECT_EQ(component->GetParam(22), 0.0f);
}

TEST(AudioComponent, KeyframesByIndexLeaveEmptyContainersOutOnRequest)
{
    const auto component = Component(hvc::components::kStretchComponentID);
    const auto params = component->GetAudioParams();
    params->GetAudioParam(12)->GetKeyframeContainer().SetKeyframes({{0.25f, 100}});
    params->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes({{0.5f, 0}, {0.75f, 48000}});
    params->GetAudioParam(7)->GetKeyframeContainer().EnableSplines(true); // no keyframes: still empty

    const hbe::AudioComponent::KeyframeMap some = component->GetAllNonEmptyKeyframes();
    ASSERT_EQ(some.size(), 2u);
    // Index 12 was filled first, yet 0 leads, because the map is ordered by parameter index and
    // not by the order of editing.
    EXPECT_EQ(some.begin()->first, 0u);
    EXPECT_EQ(std::next(some.begin())->first, 12u);
    // Position 24000 is halfway between 0.5 at 0 and 0.75 at 48000, so linear interpolation gives
    // 0.5 + 0.25 * 24000 / 48000 = 0.625.
    EXPECT_EQ(some.at(0).GetValue(24000), 0.625f);
    // Passing true keeps the empty containers, which gives one entry for each parameter.
    EXPECT_EQ(component->GetKeyframes(true).size(), size_t(params->GetNumParams()));

    // Handed to another component (as a removed effect's proxy hands them back), with their
    // defaults and switches; an index it lacks is passed over.
    auto map = component->GetKeyframes(true);
    map.emplace(400u, hvc::KeyframeContainer(1.0f));
    const auto other = Component(hvc::components::kStretchComponentID);
    other->SetKeyframes(map);
    EXPECT_EQ(other->GetKeyframes(true).size(), size_t(params->GetNumParams()));
    // Parameter 7 has a changed switch but no keyframes, so it travels only because the map was
    // taken with the empty containers included.
    EXPECT_TRUE(other->GetAudioParams()->GetAudioParam(7)->GetKeyframeContainer().AreSplinesEnabled());
    EXPECT_TRUE(other->GetAllNonEmptyKeyframes().at(12) == some.at(12));
    // Copies: editing the source afterwards leaves them alone.
    params->GetAudioParam(12)->GetKeyframeContainer().SetKeyframes({});
    EXPECT_FALSE(other->GetAudioParams()->GetAudioParam(12)->GetKeyframeContainer().IsEmpty());
}

TEST(AudioComponent, AClonedRackKeepsItsEffectsAutomationAndSwitches)
{
    const auto rack = hbe::AudioHvCompRack::Create(u"Rack");
    const auto component = Component(hvc::components::kAmplifyComponentID);
    ASSERT_TRUE(component && component->GetAudioParams());
    component->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes({{0.2f, 10}});
    component->SetBypass(true);
    ASSERT_TRUE(rack->SetSlotInfo(3, {component}));
    // The cloned rack is a temporary that ends with this statement; copy holds its own reference
    // and keeps the component alive for the checks below.
    const auto copy = rack->Clone()->GetSlotInfo(3).component;
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, component);
    EXPECT_NE(copy->GetGuid(), component->GetGuid());
    EXPECT_TRUE(copy->GetBypass());
    // A lone keyframe at 10 also answers for position 0, which lies before it, with its own value
    // of 0.2.
    EXPECT_EQ(copy->GetAllNonEmptyKeyframes().at(0).GetValue(0), 0.2f);
}

TEST(MixerComponents, ClonesCarryTheSettingsAndAutomationUnderANewIdentity)
{
    const auto fader = hbe::AudioFaderComp::Create();
    EXPECT_EQ(fader->GetIdentifier(), u"hbe.Fader");
    EXPECT_EQ(fader->GetParam(hbe::AudioFaderComp::kVolume), 1.0f);
    EXPECT_EQ(fader->GetParam(hbe::AudioFaderComp::kPan), 0.0f);
    const auto volume = fader->GetAudioParams()->GetAudioParam(hbe::AudioFaderComp::kVolume);
    // The keyframe default is in normalised units and GetParam in plain ones, so the same volume
    // reads 0.25 here and 1.0 above.
    EXPECT_EQ(volume->GetKeyframeContainer().GetDefaultValue(), 0.25f) << "unity, normalised";
    // The value is limited when it is set, to -100 at the lower end, and the clone below carries
    // that limited value.
    fader->SetParam(hbe::AudioFaderComp::kPan, -250.0f);
    EXPECT_EQ(fader->GetParam(hbe::AudioFaderComp::kPan), -100.0f) << "clamped";
    volume->GetKeyframeContainer().SetKeyframes({{0.5f, 100}});
    volume->SetSafeDuringWrite(true);
    fader->SetBypass(true);
    const auto copy = fader->Clone();
    EXPECT_NE(copy->GetGuid(), fader->GetGuid());
    EXPECT_EQ(copy->GetParam(hbe::AudioFaderComp::kPan), -100.0f);
    EXPECT_TRUE(copy->GetBypass());
    EXPECT_TRUE(copy->GetAudioParams()->GetAudioParam(0)->IsSafeDuringWrite());
    // Index 0 is the volume parameter, so the clone's container is compared with the one edited
    // above.
    EXPECT_TRUE(copy->GetAllNonEmptyKeyframes().at(0) == volume->GetKeyframeContainer());

    const auto gain = hbe::AudioGainComp::Create();
    // A keyframe of value 0 at position 0 is still a keyframe, so the container does not count as
    // empty and the clone has an entry for it.
    gain->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes({{0.0f, 0}});
    EXPECT_TRUE(gain->Clone()->GetAllNonEmptyKeyframes().count(0));
    // An effect's component clones its effect.
    const auto eq = Component(u"hv.TrackEQ");
    ASSERT_TRUE(eq);
    eq->SetParam(0, 6.0f);
    const auto eqCopy = eq->Clone();
    // The clone needs a filter of its own, since a shared one would let a change to either
    // component alter the other. The 6.0 below shows that the settings were copied across.
    EXPECT_NE(eqCopy->GetAudioFilter(), eq->GetAudioFilter());
    EXPECT_EQ(eqCopy->GetParam(0), 6.0f);

    const auto output = hbe::AudioOutputComp::Create(hbe::AudioFormat::CreateDefaultAudioFormat(2, 48000));
    output->SetSumToMono(true);
    // A component without parameters returns null here and not an empty list, so callers have to
    // check before using it.
    EXPECT_FALSE(output->GetAudioParams()) << "no parameters";
    EXPECT_TRUE(output->Clone()->IsSumToMono());
}

TEST(MixerComponents, TheMuteTellsItsOwnerOfEachChangeHoweverItIsSet)
{
    const auto mute = hbe::AudioMuteComp::Create();
    std::vector<bool> heard;
    mute->SetChangeHandler([&](bool muted) { heard.push_back(muted); });
    EXPECT_FALSE(mute->IsMuted());
    // With no normalizer to return, the getter gives null, which code that scales parameter values
    // has to allow for.
    EXPECT_FALSE(mute->GetAudioParams()->GetAudioParam(0)->GetNormalizer()) << "a switch";
    mute->SetMuted(true);
    mute->SetParam(0, 0.9f); // still muted
    mute->SetParam(0, 0.0f);
    EXPECT_FALSE(mute->SetParam(1, 1.0f));
    // Three accepted settings give two calls: true from SetMuted, nothing from 0.9 because the
    // state does not change, then false from 0.0. The refused index 1 adds nothing.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    mute->SetMuted(true);
    const auto copy = mute->Clone();
    EXPECT_TRUE(copy->IsMuted());
    copy->SetMuted(false);
    // The third entry is from muting the original just before it was cloned; unmuting the copy
    // adds none.
    EXPECT_EQ(heard.size(), 3u) << "the copy has no handler";
}

TEST(AudioParam, DetachingGivesWhatTheWritePassReplacedOnce)
{
    const auto component = Component(hvc::components::kAmplifyComponentID);
    const auto param = component->GetAudioParams()->GetAudioParam(0);
    auto& container = param->GetKeyframeContainer();
    const hvc::KeyframeSet drawn{{0.1f, 0}, {0.2f, 1000}, {0.3f, 2000}, {0.4f, 3000}};
    container.SetKeyframes(drawn);

    // No pass: the keyframes as they are, so nothing looks changed.
    EXPECT_EQ(param->DetachPreviousKeyframes(), drawn);

    // Two steps of one pass over [900, 2100] and [2100, 2500].
    param->WriteKeyframes(900, 2100, {{0.9f, 950}, {0.8f, 2100}, {0.7f, 5000}});
    param->WriteKeyframes(2100, 2500, {{0.6f, 2400}});
    // The first step removes the keyframes at 1000 and 2000, adds those at 950 and 2100, and drops
    // the one at 5000 as outside its range. The second removes 2100, since the ends of a range are
    // included, and adds 2400. Those at 0 and 3000 lie outside both ranges and stay.
    const hvc::KeyframeSet written{{0.1f, 0}, {0.9f, 950}, {0.6f, 2400}, {0.4f, 3000}};
    EXPECT_EQ(container.GetKeyframes(), written);
    // The earlier keyframes are saved once, at the first step of the pass; saving them at each
    // step would return the result of the first step here. Detaching hands them over and ends the
    // pass, so the next call returns the current keyframes.
    EXPECT_EQ(param->DetachPreviousKeyframes(), drawn);
    EXPECT_EQ(param->DetachPreviousKeyframes(), written) << "only once";

    // A parameter kept out of writing stays as it is.
    param->SetSafeDuringWrite(true);
    // An empty set written over 0 to 10000 would delete all four keyframes if the parameter were
    // not kept out of writing.
    param->WriteKeyframes(0, 10000, {});
    EXPECT_EQ(container.GetKeyframes(), written);
}

TEST(AudioComponent, AutomationSettingsAreProcessWide)
{
    using C = hbe::AudioComponent;
    // Reads the default, so this holds only as long as nothing earlier in the process has set the
    // interval.
    EXPECT_EQ(C::GetMinimumTimeInterval(), 30u) << "the preference's default until set";
    C::SetAutomatchTime(2.5f);
    C::SetLinearPointThinning(false);
    C::SetMinimumTimeIntervalThinning(false);
    C::SetMinimumTimeInterval(45);
    EXPECT_EQ(C::GetAutomatchTime(), 2.5f);
    EXPECT_FALSE(C::GetLinearPointThinning());
    EXPECT_FALSE(C::GetMinimumTimeIntervalThinning());
    EXPECT_EQ(C::GetMinimumTimeInterval(), 45u);
    // The settings are static and outlive the test, so they are set again here to keep the values
    // above from reaching later tests; the interval returns to the 30 checked at the start.
    C::SetAutomatchTime(1.0f);
    C::SetLinearPointThinning(true);
    C::SetMinimumTimeIntervalThinning(true);
    C::SetMinimumTimeInterval(30);
}

TEST(ElasticStretchEffectParameters, ScalesTheTwoSettingsToTheirRanges)
{
    struct Row {
        unsigned transients, window;
        float scaledTransients, scaledWindow;
    };
    // Transients map linearly from 1 to 100 and the window from 10 to 100: 10 gives (10 - 1) / 99
    // and 30 gives (30 - 10) / 90. Values outside are held at the ends. The inputs are unsigned,
    // so subtracting the minimum from 0 or 5 before limiting them would wrap to a huge number and
    // give 1 where 0 is expected.
    for (const Row& row : {Row{1, 10, 0.0f, 0.0f}, Row{100, 100, 1.0f, 1.0f}, Row{10, 30, 9.0f / 99, 20.0f / 90},
                           Row{0, 5, 0.0f, 0.0f}, Row{500, 4000000000u, 1.0f, 1.0f}}) {
        const hbe::ElasticStretchEffectParameters p(row.transients, row.window);
        EXPECT_FLOAT_EQ(p.GetTransientSensitivity(), row.scaledTransients) << row.transients;
        EXPECT_FLOAT_EQ(p.GetWindowSize(), row.scaledWindow) << row.window;
    }
}

} // namespace

TEST(AudioComponent, ParameterListenersHearTheirParameterOnly)
{
    hvc::components::RegisterComponents();
    const auto component = hbe::AudioHvComp::Create(
        zvaudiofilterhost::AudioFilterFactory::GetInstance().CreateAudioFilter(u"hv.AnalogDelay"));
    ASSERT_TRUE(component);
    std::vector<std::pair<unsigned, float>> heard;
    // The slot is tied to parameter 1, so the change to parameter 0 below passes it by. Setting 40
    // a second time still succeeds but is not a change, so it is not reported either.
    boost::signals2::connection c = component->ConnectParameterChanged(
        1, [&heard](unsigned index, float value) { heard.emplace_back(index, value); });
    ASSERT_TRUE(component->SetParam(1, 40.0f));
    ASSERT_TRUE(component->SetParam(0, 40.0f));
    ASSERT_TRUE(component->SetParam(1, 40.0f)) << "the same value again";
    {
        // The slot is silenced until the end of this scope. The value still becomes 45, and the
        // call missed meanwhile is not made up for when the block ends.
        const boost::signals2::shared_connection_block blocked(c);
        ASSERT_TRUE(component->SetParam(1, 45.0f));
    }
    EXPECT_EQ(heard, (std::vector<std::pair<unsigned, float>>{{1, 40.0f}}));
    // The slot writes to heard, which is destroyed before component, so the connection is cut
    // while both still exist.
    c.disconnect();
}
