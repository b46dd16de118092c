// The rack editor's undoable edits: effects removed and put back as the same components with
// their settings and automation, replaced, moved and copied, presets applied, powers and
// rack-level parameters.

#include <vector>

#include <gtest/gtest.h>

#include "Preferences/PresetManager.h"
#include "Racks/ChannelMapAction.h"
#include "Racks/EffectsRackEditor.h"
#include "TempFolders.h"
#include "Undo/PlaybackSafeAction.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioParams.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterProxy.h"
#include "zvaudiofilterhost/PresetData.h"
#include "zvcore/filesupport/File.h"

namespace {

using hbe::AudioHvCompRack;
using RackPtr = boost::intrusive_ptr<AudioHvCompRack>;
using ComponentPtr = boost::intrusive_ptr<hbe::AudioHvComp>;
using ActionPtr = boost::intrusive_ptr<zvundo::Action>;

// Returns a component around a new Amplify effect with the given gain. The check is an EXPECT
// because gtest's ASSERT macros can only be used in functions that return void.
ComponentPtr Amplify(double gainDb)
{
    auto effect = zvaudiofilterhost::utility::CreateAudioFilter(u"hv.Amplify");
    EXPECT_TRUE(effect && effect->SetParameter("GainDb", gainDb));
    return hbe::AudioHvComp::Create(effect);
}

ComponentPtr Delay() { return hbe::AudioHvComp::Create(zvaudiofilterhost::utility::CreateAudioFilter(u"hv.AnalogDelay")); }

// Reads the gain from the filter the component holds at this moment. The start value of -1000 is
// one that no test sets, so a failed read shows up as a wrong gain and not as a plausible 0.
double Gain(const ComponentPtr& component)
{
    double value = -1000.0;
    component->GetAudioFilter()->GetParameter("GainDb", value);
    return value;
}

hvc::KeyframeSet Ramp(float to) { return {{0.0f, 0}, {to, 1000}}; }

// Works on the first parameter only, and Keyframes reads back that same one.
void SetRamp(const ComponentPtr& component, float to)
{
    component->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().SetKeyframes(Ramp(to));
}

hvc::KeyframeSet Keyframes(const ComponentPtr& component)
{
    return component->GetAudioParams()->GetAudioParam(0)->GetKeyframeContainer().GetKeyframes();
}

// The sizes are compared first, so the second iterator cannot run past its end. Times and values
// are compared exactly, which suits keyframes that are handed over and not recalculated.
bool SameKeyframes(const hvc::KeyframeSet& a, const hvc::KeyframeSet& b)
{
    if (a.size() != b.size())
        return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (i->GetTime() != j->GetTime() || i->GetValue() != j->GetValue())
            return false;
    return true;
}

class EffectsRackEditorTest : public hvtest::IsolatedFolders {
protected:
    // The base class comes first because the preset path is taken from TempFolder(). The rack is
    // created anew for each test, so all its slots start without effects.
    void SetUp() override
    {
        IsolatedFolders::SetUp();
        app::PresetManager::Get().InitializeFromFile(
            zvcore::filesupport::File(zvcore::UTF8to16((TempFolder() / "none.xml").string())), true, false, false);
        rack = AudioHvCompRack::Create(u"Track: Vox");
    }

    RackPtr rack;
    // Builds a new editor for each call, and it is gone at the end of the statement. The actions
    // it makes therefore have to work without it, while they all act on the same rack.
    app::EffectsRackEditor Editor() const { return app::EffectsRackEditor(rack); }
};

TEST_F(EffectsRackEditorTest, ARemovedEffectComesBackAsTheSameComponentWithItsSettingsAndKeyframes)
{
    const ComponentPtr amp = Amplify(6.0);
    // The ramp is set before the effect goes into the rack, so the automation has to survive the
    // removal together with the gain.
    SetRamp(amp, 0.5f);
    ASSERT_TRUE(rack->SetSlotInfo(2, {amp}));
    const ActionPtr remove = Editor().CreateRemoveAudioComponentAction(2);
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->GetActionString(), u"Remove Amplify");
    EXPECT_EQ(remove->GetActionType(), u"A;Effects");

    // Three rounds, because a kept state that could be used only once would pass the first round
    // and fail the second.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        remove->Redo();
        // While the effect is out, the slot is empty but the component lives on with its
        // keyframes. Only the filter inside it has given way to a proxy.
        EXPECT_FALSE(rack->GetSlotInfo(2).component);
        EXPECT_TRUE(amp->GetAudioFilter()->IsProxy()) << "kept as a proxy while out of the rack";
        EXPECT_TRUE(SameKeyframes(Keyframes(amp), Ramp(0.5f)));

        remove->Undo();
        // Callers may keep pointers to the component, so its identity matters here. The filter
        // inside has changed in the meantime, which is why the checks ask the component for it
        // each time.
        ASSERT_EQ(rack->GetSlotInfo(2).component, amp) << "the same component object";
        EXPECT_FALSE(amp->GetAudioFilter()->IsProxy());
        EXPECT_EQ(Gain(amp), 6.0);
        EXPECT_TRUE(SameKeyframes(Keyframes(amp), Ramp(0.5f)));
        EXPECT_EQ(amp->GetAudioParams()->GetAutomationMode(), 1u);
        EXPECT_EQ(amp->GetAudioParams()->GetAutomationModeTime(), 9999);
    }
}

TEST_F(EffectsRackEditorTest, ReplacingAnEffectKeepsTheOldOneForUndoAndTheNewOneAsTheUserLeftIt)
{
    const ComponentPtr old = Amplify(3.0), replacement = Amplify(-2.0);
    ASSERT_TRUE(rack->SetSlotInfo(0, {old}));
    // The slot and the whole rack are both switched off before the action is made. This lets the
    // test tell which of the two switches an undo puts back.
    rack->SetSlotPower(0, false);
    rack->SetBypass(true);
    // The action remembers the bypass as it is now, true. It is set to false before the redo, yet
    // the undo ends with true, so what counts is the moment the action was made.
    const ActionPtr set = Editor().CreateSetAudioComponentAction({replacement}, 0);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->GetActionString(), u"Add Amplify");
    rack->SetBypass(false); // switched on after the action was made

    set->Redo();
    EXPECT_EQ(rack->GetSlotInfo(0).component, replacement);
    EXPECT_TRUE(rack->IsSlotPowered(0)) << "a newly set effect is switched on";
    EXPECT_TRUE(old->GetAudioFilter()->IsProxy());
    // The change is made on the live effect, after the redo. The undo has to take it into the
    // proxy, so that the second redo brings back 9.0 and not the gain the effect came with.
    replacement->GetAudioFilter()->SetParameter("GainDb", 9.0); // the user turns it up

    set->Undo();
    // The old component returns with its 3.0 dB, and the two have changed places: now the
    // replacement is the one kept as a proxy.
    EXPECT_EQ(rack->GetSlotInfo(0).component, old);
    EXPECT_EQ(Gain(old), 3.0);
    EXPECT_TRUE(rack->IsSlotPowered(0)) << "undo puts the rack's switch back, not the slot's";
    EXPECT_TRUE(rack->GetBypass());
    EXPECT_TRUE(replacement->GetAudioFilter()->IsProxy());

    set->Redo();
    EXPECT_EQ(rack->GetSlotInfo(0).component, replacement);
    EXPECT_EQ(Gain(replacement), 9.0) << "as the user left it before the undo";
}

TEST_F(EffectsRackEditorTest, AnAddedEffectTakesTheLastSettingsOrItsOwnPreset)
{
    app::PresetManager& presets = app::PresetManager::Get();
    // The settings are saved straight into the object the manager hands out, and the action made
    // below finds them there. No separate call is needed to store them.
    const boost::intrusive_ptr<zvaudiofilterhost::PresetData> last = presets.GetLastSettingsForID(u"hv.Amplify");
    Amplify(4.5)->GetAudioFilter()->SaveSettings(*last);
    presets.SetLastPresetNameForID(u"hv.Amplify", u"Loud");

    // Created with 0.0, so a gain of 4.5 can only have come from the manager's last settings.
    const ComponentPtr added = Amplify(0.0);
    const ActionPtr set = Editor().CreateSetAudioComponentAction({added}, 1);
    ASSERT_TRUE(set);
    EXPECT_EQ(Gain(added), 4.5) << "taken when the action is made";
    EXPECT_EQ(added->GetAudioFilter()->GetPresetName(), u"Loud");
    // The effect matches the preset name it was just given, so it does not count as changed.
    EXPECT_FALSE(added->GetAudioFilter()->GetDirtyState());

    zvcore::proplist::PropList own;
    zvaudiofilterhost::PresetData preset(own);
    // A third gain, -6.0, keeps the effect's own preset apart from the last settings, 4.5, and
    // from the 0.0 it is created with.
    Amplify(-6.0)->GetAudioFilter()->SaveSettings(preset);
    const ComponentPtr withPreset = Amplify(0.0);
    const ActionPtr setWithPreset =
        Editor().CreateSetAudioComponentAndPresetAction({withPreset}, 2, preset, {u"Quiet", true});
    ASSERT_TRUE(setWithPreset);
    // With its own preset the effect stays as it was until the redo. The last settings, by
    // contrast, are taken over as soon as the action is made.
    EXPECT_EQ(Gain(withPreset), 0.0) << "not the last settings";
    setWithPreset->Redo();
    EXPECT_EQ(Gain(withPreset), -6.0);
    EXPECT_EQ(withPreset->GetAudioFilter()->GetPresetName(), u"Quiet");
    // The dirty state is the true that was passed along with the name Quiet. Applying the preset
    // does not reset it.
    EXPECT_TRUE(withPreset->GetAudioFilter()->GetDirtyState());
}

TEST_F(EffectsRackEditorTest, ClearAndLoadUndoHandTheOldKeyframesToTheRecreatedEffects)
{
    const ComponentPtr amp = Amplify(6.0);
    SetRamp(amp, 0.25f);
    ASSERT_TRUE(rack->SetSlotInfo(0, {amp}));
    // A second effect without keyframes, in another slot, shows whether the undo hands the ramp to
    // the right slot.
    ASSERT_TRUE(rack->SetSlotInfo(4, {Delay()}));

    const ActionPtr clear = Editor().CreateClearRackAction();
    clear->Redo();
    clear->Undo();
    const ComponentPtr recreated = rack->GetSlotInfo(0).component;
    // Unlike the undo of a removal, this one creates new components. The keyframes of the old
    // component would be lost if the action did not hand them over.
    ASSERT_TRUE(recreated && recreated != amp);
    EXPECT_EQ(Gain(recreated), 6.0);
    EXPECT_TRUE(SameKeyframes(Keyframes(recreated), Ramp(0.25f)));

    // A preset with only a delay in slot 7: every redo captures again, every undo hands over the
    // keyframes of the first capture.
    const RackPtr other = AudioHvCompRack::Create();
    ASSERT_TRUE(other->SetSlotInfo(7, {Delay()}));
    zvcore::proplist::PropList settings;
    zvaudiofilterhost::PresetData preset(settings);
    // The preset is saved from a separate rack, so the rack under test keeps its two effects until
    // the first redo.
    other->SaveSettings(preset);
    const ActionPtr load = Editor().CreateLoadRackSettingsAction(preset);
    ASSERT_TRUE(load);
    EXPECT_EQ(load->GetActionString(), u"Apply Rack Preset");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        load->Redo();
        EXPECT_FALSE(rack->GetSlotEffect(0));
        ASSERT_TRUE(rack->GetSlotEffect(7));
        SetRamp(rack->GetSlotInfo(7).component, 0.9f); // written on the loaded effect, lost on undo
        load->Undo();
        // The component is read from the slot again in each round, because the undo recreates the
        // effects and a pointer from an earlier round could be out of date.
        ASSERT_TRUE(rack->GetSlotInfo(0).component);
        EXPECT_TRUE(SameKeyframes(Keyframes(rack->GetSlotInfo(0).component), Ramp(0.25f)));
        EXPECT_TRUE(Keyframes(rack->GetSlotInfo(4).component).empty()) << "the delay had none";
        EXPECT_FALSE(rack->GetSlotEffect(7)) << "an empty slot gets nothing";
    }
}

TEST_F(EffectsRackEditorTest, UndoOfAMoveOrCopyPutsEveryEffectAndPowerBack)
{
    const ComponentPtr a = Amplify(1.0), b = Amplify(2.0), c = Delay();
    ASSERT_TRUE(rack->SetSlotInfo(0, {a}) && rack->SetSlotInfo(1, {b}) && rack->SetSlotInfo(2, {c}));
    // One switched-off slot holds an effect and the other, 9, is empty, so the undo has to restore
    // the powers of both kinds.
    rack->SetSlotPower(1, false);
    rack->SetSlotPower(9, false);

    struct Case {
        const char* what;
        unsigned source;
        int destination;
        bool move;
        // A null entry stands for a slot with no component known in advance. For the copy this is
        // slot 1, where the loop expects a new component that is not a.
        std::vector<ComponentPtr> after; // slots 0..3 after the redo
    };
    // The rack starts as a, b, c. Moving 0 to 2 gives b, c, a, so the destination is the effect's
    // final slot, counted after it has been taken out. Moving 2 to 0 gives c, a, b. Copying 0 to 1
    // inserts the copy and pushes b and c on by one, to slots 2 and 3.
    const Case cases[] = {
        {"move down", 0, 2, true, {b, c, a, nullptr}},
        {"move up", 2, 0, true, {c, a, b, nullptr}},
        {"copy", 0, 1, false, {a, nullptr /* the copy */, b, c}},
    };
    // The cases share one rack without setting it up again, so each undo also has to provide the
    // starting order for the next case.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const ActionPtr move = Editor().CreateMoveRackEffectAction(k.source, k.destination, k.move);
        ASSERT_TRUE(move);
        // The name comes from the effect in the source slot: slot 2 holds the delay, slot 0 an
        // Amplify.
        EXPECT_EQ(move->GetActionString(), k.source == 2 ? u"Reorder Analog Delay" : u"Reorder Amplify");
        move->Redo();
        for (unsigned slot = 0; slot < k.after.size(); ++slot) {
            if (k.after[slot])
                EXPECT_EQ(rack->GetSlotInfo(slot).component, k.after[slot]) << slot;
            else if (!k.move && slot == 1)
                EXPECT_TRUE(rack->GetSlotInfo(slot).component && rack->GetSlotInfo(slot).component != a);
        }
        // Slot 12 is switched off after the redo and expected on again below, so the undo restores
        // the powers of the whole rack and not just those of the slots that moved.
        rack->SetSlotPower(12, false);
        move->Undo();
        EXPECT_EQ(rack->GetSlotInfo(0).component, a);
        EXPECT_EQ(rack->GetSlotInfo(1).component, b);
        EXPECT_EQ(rack->GetSlotInfo(2).component, c);
        EXPECT_FALSE(rack->GetSlotInfo(3).component) << "the copy's slot is empty again";
        // Goes through all slots, including empty ones. Only 1 and 9 may be off, as they were
        // before the redo.
        for (unsigned slot = 0; slot < AudioHvCompRack::kSlotCount; ++slot)
            EXPECT_EQ(rack->IsSlotPowered(slot), slot != 1 && slot != 9) << slot;
    }
}

TEST_F(EffectsRackEditorTest, PowersAndRackParameters)
{
    ASSERT_TRUE(rack->SetSlotInfo(5, {Delay()}));
    const ActionPtr rackOff = Editor().CreateSetRackPowerAction(false);
    const ActionPtr slotOff = Editor().CreateSetSlotPowerAction(5, false);
    EXPECT_EQ(rackOff->GetActionString(), u"Set Rack Power");
    EXPECT_EQ(slotOff->GetActionString(), u"Set Slot Power");
    rackOff->Redo();
    slotOff->Redo();
    // Switching the rack's power off means switching its bypass on, so false in the action becomes
    // true here.
    EXPECT_TRUE(rack->GetBypass());
    EXPECT_FALSE(rack->IsSlotPowered(5));
    // Undone in the opposite order to the redos, as an undo history would do it.
    slotOff->Undo();
    rackOff->Undo();
    EXPECT_FALSE(rack->GetBypass());
    EXPECT_TRUE(rack->IsSlotPowered(5));

    // The setter below writes into this vector by reference. It is declared before the action and
    // so outlives it.
    std::vector<float> set;
    const ActionPtr parameter =
        Editor().CreateSetRackParameterAction(u"Mix", [&](float value) { set.push_back(value); }, 0.2f, 0.8f);
    EXPECT_EQ(parameter->GetActionString(), u"Set Mix");
    // Changed after the action was made. If undo put back a remembered bypass, as it does when an
    // effect is set, the rack would end with false.
    rack->SetBypass(true);
    parameter->Redo();
    parameter->Undo();
    // Redo passes the new value, 0.8, and undo the old one, 0.2, with one call each.
    EXPECT_EQ(set, (std::vector<float>{0.8f, 0.2f}));
    EXPECT_TRUE(rack->GetBypass()) << "the bypass is not the parameter action's";
    const ActionPtr noSetter = Editor().CreateSetRackParameterAction(u"Mix", {}, 0.2f, 0.8f);
    // An empty setter is accepted. Running both directions is the whole check, as an exception
    // would fail the test.
    noSetter->Redo();
    noSetter->Undo();

    // Which edits may run while the document plays.
    const ComponentPtr component = Amplify(0.0);
    // Only classified, never carried out, so the empty maps do not matter.
    const ActionPtr channelMap(new app::ChannelMapAction(component, {}, zvmediatypes::ChannelMap({1, 0}), {}, {}, false));
    for (const ActionPtr& safe : {rackOff, slotOff, parameter, channelMap})
        EXPECT_TRUE(app::IsPlaybackSafe(safe)) << zvcore::UTF16to8(safe->GetActionString());
    // These four change which component sits in a slot, which the ones above do not. Slot 5 still
    // holds the delay, so the move and the removal have something to work on and do not return
    // null.
    for (const ActionPtr& stops : {Editor().CreateSetAudioComponentAction({Amplify(0.0)}, 0), Editor().CreateClearRackAction(),
                                   Editor().CreateMoveRackEffectAction(5, 0, true), Editor().CreateRemoveAudioComponentAction(5)})
        EXPECT_FALSE(app::IsPlaybackSafe(stops)) << zvcore::UTF16to8(stops->GetActionString());
}

TEST_F(EffectsRackEditorTest, NothingToActOnMakesNoAction)
{
    const hbe::AudioHvCompRack::SlotInfo none;
    // The caller gets a null pointer and not an action that does nothing, so the result has to be
    // tested before it is used or posted. A slot number beyond the rack, such as 99, is treated
    // the same way.
    EXPECT_FALSE(Editor().CreateRemoveAudioComponentAction(3)) << "an empty slot";
    EXPECT_FALSE(Editor().CreateMoveRackEffectAction(3, 0, true)) << "an empty source";
    EXPECT_FALSE(Editor().CreateSetAudioComponentAction(none, 0)) << "no component";
    EXPECT_FALSE(Editor().CreateRemoveAudioComponentAction(99)) << "no such slot";
}

TEST(ChannelMapAction, SetsOnlyTheMapsThatChangeAndUndoPutsThemBack)
{
    const ComponentPtr component = Amplify(0.0);
    // The maps are distinct so that each check has one explanation: the output starts with kept,
    // and an action that wrote its output map would leave left there instead.
    const zvmediatypes::ChannelMap swap({1, 0}), left({0, 0}), kept({0, 1});
    const auto filter = component->GetAudioFilter();
    filter->SetChannelMap(kept, zvaudiofilterhost::AudioFilter::kChannelMap_Output);
    // The output maps given are equal: that direction is left as the effect has it.
    app::ChannelMapAction action(component, {}, swap, left, left, false);
    EXPECT_EQ(action.GetActionString(), u"Set Effect Channel Map");
    action.Redo();
    EXPECT_EQ(filter->GetChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Input), swap);
    EXPECT_EQ(filter->GetChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Output), kept);
    action.Undo();
    // The old input map was given as an empty one, and after the undo it reads as identity: each
    // channel takes its own input.
    EXPECT_TRUE(filter->GetChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Input).IsIdentity());

    // The renderers read through the maps: the swapped input and a silenced second output.
    filter->SetChannelMap(swap, zvaudiofilterhost::AudioFilter::kChannelMap_Input);
    // With the inputs swapped, the first channel reads the 2s of the right plane, and a gain of 0
    // dB leaves them at 2. The -1 in the output map gives the second channel no source, so it ends
    // at 0.
    filter->SetChannelMap(zvmediatypes::ChannelMap({0, -1}), zvaudiofilterhost::AudioFilter::kChannelMap_Output);
    ASSERT_TRUE(filter->PrepareRealTime(48000, 2));
    std::vector<float> l{1, 1}, r{2, 2}, scratch;
    float* planes[] = {l.data(), r.data()};
    ASSERT_TRUE(filter->ProcessRealTimeMapped(planes, 2, 2, scratch));
    EXPECT_FLOAT_EQ(l[0], 2.0f);
    EXPECT_FLOAT_EQ(r[0], 0.0f);
}

TEST(AudioFilterProxy, HoldsTheWholeStateAndRevivesOnlyWhatTheHostStillMakes)
{
    const auto filter = Amplify(7.0)->GetAudioFilter();
    filter->SetPresetNameAndDirtyState(u"Mine", true);
    filter->SetChannelMap(zvmediatypes::ChannelMap({1, 0}), zvaudiofilterhost::AudioFilter::kChannelMap_Input);
    filter->SetCurrentDuration(480);
    filter->SetSelectionLeft(96);
    // The proxy is built after all the setters above, because it takes over the filter's state as
    // it stands at this point.
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilterProxy> proxy(new zvaudiofilterhost::AudioFilterProxy(*filter));
    EXPECT_TRUE(proxy->IsProxy());
    EXPECT_EQ(proxy->GetID(), u"hv.Amplify");
    std::vector<float> samples{0.5f};
    float* planes[] = {samples.data()};
    // A live effect with 7 dB would raise 0.5 to about 1.12, so an unchanged sample shows that no
    // gain is applied.
    ASSERT_TRUE(proxy->PrepareRealTime(48000, 1) && proxy->ProcessRealTime(planes, 1));
    EXPECT_EQ(samples[0], 0.5f) << "a proxy passes the audio through";

    // The revived filter is a real one again, and everything set on the original has to be found
    // on it: gain, preset name, dirty state, channel map, duration and selection.
    const auto revived = proxy->CreateAudioFilterFromZombieState();
    ASSERT_TRUE(revived && !revived->IsProxy());
    double gain = 0;
    EXPECT_TRUE(revived->GetParameter("GainDb", gain));
    EXPECT_EQ(gain, 7.0);
    EXPECT_EQ(revived->GetPresetName(), u"Mine");
    EXPECT_TRUE(revived->GetDirtyState());
    EXPECT_EQ(revived->GetChannelMap(zvaudiofilterhost::AudioFilter::kChannelMap_Input), zvmediatypes::ChannelMap({1, 0}));
    EXPECT_EQ(revived->GetCurrentDuration(), 480.0);
    EXPECT_EQ(revived->GetSelectionLeft(), 96.0);

    // An effect the host no longer makes stays a proxy: undo of its removal puts the proxy back.
    static const zvaudiofilterhost::AudioFilterDescriptor gone(u"test.Gone", u"Gone", {}, {}, {});
    // Built directly from its descriptor and not by identifier through CreateAudioFilter, so the
    // effect can exist in the rack although the host cannot make another.
    const ComponentPtr orphan = hbe::AudioHvComp::Create(new zvaudiofilterhost::AudioFilter(gone));
    const RackPtr rack = AudioHvCompRack::Create();
    ASSERT_TRUE(rack->SetSlotInfo(0, {orphan}));
    const ActionPtr remove = app::EffectsRackEditor(rack).CreateRemoveAudioComponentAction(0);
    remove->Redo();
    // The state is there, but there is nothing to create from it, so the result is null. The undo
    // below must cope with that and still fill the slot.
    EXPECT_FALSE(zvaudiofilterhost::AudioFilterProxy(*orphan->GetAudioFilter()).CreateAudioFilterFromZombieState());
    remove->Undo();
    EXPECT_EQ(rack->GetSlotInfo(0).component, orphan);
    EXPECT_TRUE(orphan->GetAudioFilter()->IsProxy());
}

} // namespace
