// Clearing a rack as one undoable step, and the record of the rack last applied to a file.

#include <set>

#include <gtest/gtest.h>

#include "Preferences/PresetManager.h"
#include "Racks/EffectsRackEditor.h"
#include "Racks/LastAppliedRack.h"
#include "TempFolders.h"
#include "hbe/AudioHvCompRack.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/PresetList.h"
#include "zvcore/filesupport/File.h"

namespace {

using hbe::AudioHvCompRack;
using RackPtr = boost::intrusive_ptr<AudioHvCompRack>;

// Creates an effect and sets at most one parameter; a null parameter name keeps the effect's own
// values. An unknown id fails the test but still returns null, so the message appears in place of
// a crash here.
boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> Effect(const zvcore::UTF16String& id, const char* parameter,
                                                            double value)
{
    auto effect = zvaudiofilterhost::utility::CreateAudioFilter(id);
    EXPECT_TRUE(effect) << "the effects host knows the effect";
    if (effect && parameter) {
        EXPECT_TRUE(effect->SetParameter(parameter, value));
    }
    return effect;
}

// Fills a slot with a chain of one effect. ASSERT needs a function returning void, and on failure
// it leaves this helper, not the calling test.
void Put(const RackPtr& rack, unsigned slot, const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& effect)
{
    ASSERT_TRUE(rack->SetSlotInfo(slot, {hbe::AudioHvComp::Create(effect)}));
}

double Parameter(const RackPtr& rack, unsigned slot, const char* parameter)
{
    // Stays as the answer when the slot is empty, and lies far from the 6.0 and -3.0 the tests
    // expect, so a missing effect cannot pass for a right value.
    double value = -1000.0;
    if (auto effect = rack->GetSlotEffect(slot))
        effect->GetParameter(parameter, value);
    return value;
}

// Amplify at +6 dB in slot 0, a switched-off delay in slot 3.
RackPtr TwoEffectRack()
{
    RackPtr rack = AudioHvCompRack::Create(u"File: a.wav");
    Put(rack, 0, Effect(u"hv.Amplify", "GainDb", 6.0));
    Put(rack, 3, Effect(u"hv.AnalogDelay", nullptr, 0.0));
    rack->SetSlotPower(3, false);
    return rack;
}

TEST(ClearRackAction, EmptiesTheRackAndUndoBringsBackItsEffectsSwitchAndPresetName)
{
    for (bool bypassed : {false, true}) {
        SCOPED_TRACE(bypassed ? "rack switched off" : "rack on");
        RackPtr rack = TwoEffectRack();
        rack->SetBypass(bypassed);
        // A name other than the default and a set dirty flag, so that clearing has to change both
        // and undo has both to bring back.
        rack->SetPresetNameAndDirtyState(u"Warm", true);

        // The editor is a temporary that is gone after this statement, so the action must hold on
        // to the rack and whatever undo needs by itself.
        boost::intrusive_ptr<zvundo::Action> action = app::EffectsRackEditor(rack).CreateClearRackAction();
        ASSERT_TRUE(action);
        EXPECT_EQ(action->GetActionString(), u"Clear Effects Rack");
        EXPECT_EQ(action->GetActionType(), u"A;Effects");
        EXPECT_TRUE(action->IsUndoable());
        EXPECT_FALSE(rack->Empty()) << "made, not performed";

        // Twice round: a redo after an undo empties the rack again, the next undo restores it again.
        for (int round = 0; round < 2; ++round) {
            // Redo also performs the action the first time; creating it changed nothing.
            action->Redo();
            EXPECT_TRUE(rack->Empty());
            // Slot 3 was switched off before. Clearing resets the switch along with the effect, so
            // undo has to restore it separately, as checked below.
            EXPECT_TRUE(rack->IsSlotPowered(3));
            EXPECT_EQ(rack->GetPresetName(), app::PresetManager::GetDefaultPresetName());
            EXPECT_FALSE(rack->GetDirtyState());

            action->Undo();
            ASSERT_TRUE(rack->GetSlotEffect(0) && rack->GetSlotEffect(3));
            EXPECT_EQ(rack->GetSlotEffect(0)->GetID(), u"hv.Amplify");
            EXPECT_EQ(Parameter(rack, 0, "GainDb"), 6.0);
            EXPECT_EQ(rack->GetSlotEffect(3)->GetID(), u"hv.AnalogDelay");
            EXPECT_TRUE(rack->IsSlotPowered(0));
            EXPECT_FALSE(rack->IsSlotPowered(3));
            // Slots that were empty before must be empty after undo as well; a restore that
            // shifted effects to other slots would show here.
            for (unsigned slot : {1u, 2u, 4u, 15u})
                EXPECT_FALSE(rack->GetSlotEffect(slot)) << slot;
            EXPECT_EQ(rack->GetBypass(), bypassed);
            EXPECT_EQ(rack->GetPresetName(), u"Warm");
            EXPECT_TRUE(rack->GetDirtyState());
        }
    }
}

TEST(ClearRackAction, AnEditorWithoutARackMakesNothing)
{
    EXPECT_FALSE(app::EffectsRackEditor(nullptr).CreateClearRackAction());
    // An empty rack still gets the action: clearing it resets the preset name it shows.
    RackPtr empty = AudioHvCompRack::Create();
    boost::intrusive_ptr<zvundo::Action> action = app::EffectsRackEditor(empty).CreateClearRackAction();
    ASSERT_TRUE(action);
    action->Redo();
    action->Undo();
    EXPECT_TRUE(empty->Empty());
}

// Fixture for the record kept as a preset in the shared PresetManager. Since that instance
// outlives a test, each SetUp loads it from a file that does not exist.
class LastAppliedRack : public hvtest::IsolatedFolders {
protected:
    void SetUp() override
    {
        // Must come first, as the path below is taken from the base fixture's temporary folder.
        IsolatedFolders::SetUp();
        // An empty store, as after a start with no presets file.
        app::PresetManager::Get().InitializeFromFile(
            zvcore::filesupport::File(zvcore::UTF8to16((TempFolder() / "none.xml").string())), true, false, false);
    }
    static boost::intrusive_ptr<zvaudiofilterhost::PresetList> Presets()
    {
        return app::PresetManager::Get().GetPresetsForID(AudioHvCompRack::GetIDForPresets());
    }
    static boost::intrusive_ptr<zvaudiofilterhost::PresetData> Stored()
    {
        // Looks the record up afresh on each call, so a check after a second save sees the new
        // data and not an earlier pointer.
        return Presets()->GetPreset(AudioHvCompRack::GetLastAppliedRackPresetName());
    }
};

TEST_F(LastAppliedRack, IsAddedOnceThenReplacedAndLoadsIntoAnotherRack)
{
    RackPtr rack = TwoEffectRack();
    app::SaveLastAppliedRack(rack);
    ASSERT_TRUE(Stored());
    RackPtr other = AudioHvCompRack::Create();
    ASSERT_TRUE(other->LoadSettings(*Stored()));
    EXPECT_EQ(Parameter(other, 0, "GainDb"), 6.0);
    EXPECT_FALSE(other->IsSlotPowered(3));

    // A second application replaces the record: one preset, the newer rack's settings whole (the
    // delay of the first is gone, not merged in).
    RackPtr second = AudioHvCompRack::Create();
    // Uses a slot the first rack left empty, so old and new settings cannot hide each other: a
    // merge would leave effects in 0, 3 and 5.
    Put(second, 5, Effect(u"hv.Amplify", "GainDb", -3.0));
    app::SaveLastAppliedRack(second);
    std::set<zvcore::UTF16String> names;
    Presets()->GetPresetNames(names);
    EXPECT_EQ(names.count(AudioHvCompRack::GetLastAppliedRackPresetName()), 1u);
    // The rack other still holds the first record, loaded above. Slots 0 and 3 coming out empty
    // therefore shows, too, that LoadSettings clears slots the preset does not fill.
    ASSERT_TRUE(other->LoadSettings(*Stored()));
    EXPECT_EQ(Parameter(other, 5, "GainDb"), -3.0);
    EXPECT_FALSE(other->GetSlotEffect(0));
    EXPECT_FALSE(other->GetSlotEffect(3));
}

TEST_F(LastAppliedRack, ANullRackLeavesTheRecordAlone)
{
    // The rack is a temporary and is released after the call, so the record must not depend on it
    // staying alive.
    app::SaveLastAppliedRack(TwoEffectRack());
    app::SaveLastAppliedRack(nullptr);
    ASSERT_TRUE(Stored());
    RackPtr other = AudioHvCompRack::Create();
    ASSERT_TRUE(other->LoadSettings(*Stored()));
    EXPECT_EQ(Parameter(other, 0, "GainDb"), 6.0);
}

} // namespace
