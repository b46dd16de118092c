/*
 * Tests the control that ties one section of the panel to one effect in a clip's rack. Enabling
 * the control inserts the effect, and normalized values then travel through parameter mappings to
 * the effect's own units and back. The effect is recognised by GUID and not by slot, because slots
 * shift as others are inserted or removed. Changes made elsewhere, such as undoable edits, slot
 * power and removal, come back as notices once the control listens. The fixture keeps its session
 * active and clears the transport's player after each test.
 */
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "Document/DocumentManager.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Racks/EffectsRackEditor.h"
#include "SessionTestSupport.h"
#include "Tonewise/ClipPrerender.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/SimplifiedComponentControl.h"
#include "Transport/Transport.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/AudioParams.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"
#include "zvplayer/Player.h"
#include "zvundo/Action.h"

namespace tw = app::Tonewise;
namespace fx = zvaudiofilters;
using tonewise::ParameterMapping;
using Control = boost::intrusive_ptr<tw::SimplifiedComponentControl>;

namespace {

// Straight line from a at 0 to b at 1: with 0 and 60, a normalized 0.25 becomes 15.
ParameterMapping Linear(uint32_t index, float a, float b)
{
    return ParameterMapping(index, tonewise::kMappingCurve_Linear, {a, b});
}

class SimplifiedComponentControl : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = sessiontest::NewSession(48000 * 10);
        track = sessiontest::AddTrack(session);
        clip = sessiontest::AddClip(session, track, 0, 48000);
        app::DocumentManager::Get().AddDocuments({session});
        app::DocumentManager::Get().SetActiveDocument(session);
    }
    // The player is detached first, so the transport no longer holds it when the session goes.
    void TearDown() override
    {
        app::Transport::Get().SetPlayer(nullptr, nullptr);
        app::DocumentManager::Get().SetActiveDocument(nullptr);
        app::DocumentManager::Get().RemoveDocument(session);
    }

    // Creates the rack when the clip has none. Fill, Layout and Effect all come through here, so a
    // test that checks for a missing rack must ask the clip directly.
    boost::intrusive_ptr<hbe::AudioHvCompRack> Rack() const { return clip->GetOrCreateAudioHvCompRack(); }

    /// Effect ids by slot; "" for an empty slot, a leading "!" for an effect kept out of the
    /// effect order.
    void Fill(const std::vector<std::string>& layout) const
    {
        for (size_t slot = 0; slot < layout.size(); ++slot) {
            if (layout[slot].empty())
                continue;
            // The marker is cut off before the id is looked up, so "!hv.Reverb" creates hv.Reverb
            // with its ordered flag cleared.
            const bool ordered = layout[slot][0] != '!';
            hbe::AudioHvCompRack::SlotInfo info = hbe::AudioHvCompRack::CreateSlotInfo(
                zvcore::UTF8to16(layout[slot].substr(ordered ? 0 : 1)), clip->GetAudioFormat(), true);
            ASSERT_TRUE(info.component) << layout[slot];
            info.ordered = ordered;
            Rack()->SetSlotInfo(unsigned(slot), info);
        }
    }
    // Identifiers by slot. Gaps between effects stay as "" and only trailing empty slots are
    // dropped, so an untouched rack gives an empty list.
    std::vector<std::string> Layout() const
    {
        std::vector<std::string> layout;
        for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot) {
            const auto component = Rack()->GetSlotHvComp(slot);
            layout.push_back(component ? zvcore::UTF16to8(component->GetIdentifier()) : "");
        }
        while (!layout.empty() && layout.back().empty())
            layout.pop_back();
        return layout;
    }

    // The last argument is the number of the on/off parameter; it comes back as 1 in the notice
    // for a switched slot.
    Control Make(const zvcore::UTF16String& id, const zvcore::utility::Guid& guid = {}) const
    {
        return new tw::SimplifiedComponentControl(id, clip, guid, 1);
    }
    // Looks the effect up afresh by the control's GUID, giving null once it has left the rack. A
    // powered-off effect is still found.
    boost::intrusive_ptr<hbe::AudioHvComp> Effect(const Control& control) const
    {
        for (unsigned slot = 0; slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
            if (const auto c = Rack()->GetSlotHvComp(slot); c && c->GetGuid() == control->GetComponentGuid())
                return c;
        return nullptr;
    }
    int PrerenderMark() const
    {
        int mark = 0;
        tw::GetClipProperty(boost::intrusive_ptr<hbe::Clip>(clip), tw::kPreRenderKey, mark);
        return mark;
    }

    sessiontest::SessionPtr session;
    sessiontest::TrackPtr track;
    sessiontest::ClipPtr clip;
};

TEST_F(SimplifiedComponentControl, PlacesANewEffectByTheEffectOrder)
{
    const std::string hp = "hv.HighPass", gate = "hv.NoiseGate", rev = "hv.Reverb", amp = "hv.Amplify";
    struct Row {
        const char* what;
        std::vector<std::string> before;
        zvcore::UTF16String added;
        std::vector<std::string> after;
    };
    // The rows rest on noise gate before high-pass before reverb, with amplify and analog delay
    // having no place in that order. For {gate, "", hp} plus reverb, the gap closes to {gate, hp}
    // and the reverb goes into slot 2. In the row with "!hv.Reverb", the high-pass takes slot 0
    // and the reverb moves to slot 1.
    const Row rows[] = {
        {"a higher order goes after the last effect", {hp}, fx::kReverbID, {hp, rev}},
        {"a lower one goes before the first higher, the rest shifted", {gate, rev}, fx::kHighPassID, {gate, hp, rev}},
        {"slots 0 and 2 are compacted first", {gate, "", hp}, fx::kReverbID, {gate, hp, rev}},
        {"an effect without order never stops the scan", {amp, rev}, fx::kHighPassID, {amp, hp, rev}},
        {"a new effect without order goes before the first ordered one", {hp, rev}, u"hv.AnalogDelay",
         {"hv.AnalogDelay", hp, rev}},
        {"an effect kept out of the order is moved down, not replaced", {"!" + rev}, fx::kHighPassID, {hp, rev}},
        {"a full rack takes nothing", std::vector<std::string>(16, amp), fx::kHighPassID,
         std::vector<std::string>(16, amp)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new rack for every row, otherwise effects of the previous row would shift the slots.
        clip->SetAudioHvCompRack(hbe::AudioHvCompRack::Create());
        Fill(row.before);
        const Control control = Make(row.added);
        control->SetEnabled(true, false);
        EXPECT_EQ(Layout(), row.after);
        // Only the full rack leaves the layout as it was, and there the control must report itself
        // off although it was told to switch on.
        EXPECT_EQ(control->IsEnabled(), row.before != row.after);
    }
}

TEST_F(SimplifiedComponentControl, AppliesStoredValuesWhenSwitchedOnAndWritesOnlyWhatChanged)
{
    // Asserted first because the test is about when the rack comes into being.
    ASSERT_FALSE(clip->GetAudioHvCompRack());
    const Control control = Make(fx::kReverbID);
    control->SetParameterMappings(2, {Linear(fx::reverb::kWetPercent, 0.0f, 60.0f)});
    control->SetListening(true);
    // Kept in the control until there is an effect to receive it.
    control->SetParamNormalized(2, 0.25f);
    float value = 0.0f;
    // Status 1 means there is no effect to read from. The value is set to -1 even though 0.25 is
    // waiting in the control.
    EXPECT_EQ(control->GetParamNormalized(2, value), 1) << "no effect yet";
    EXPECT_FLOAT_EQ(value, -1.0f);
    EXPECT_FALSE(clip->GetAudioHvCompRack()) << "writes while off are only stored";
    EXPECT_FALSE(control->IsEnabled());

    control->SetEnabled(true, false);
    ASSERT_TRUE(clip->GetAudioHvCompRack()) << "the first enabling makes the rack";
    const auto effect = Effect(control);
    ASSERT_TRUE(effect);
    EXPECT_TRUE(control->IsEnabled());
    // The waiting 0.25 is applied on enabling: 0.25 * 60 = 15.
    EXPECT_FLOAT_EQ(effect->GetParam(fx::reverb::kWetPercent), 15.0f);
    // Automation is switched off only for parameters the control maps, so the others can still be
    // automated.
    EXPECT_FALSE(effect->GetAudioParams()->IsAutomationOn(fx::reverb::kWetPercent)) << "a mapped parameter";
    EXPECT_TRUE(effect->GetAudioParams()->IsAutomationOn(fx::reverb::kRoomSize)) << "not mapped";

    int heard = 0;
    const boost::signals2::scoped_connection outside =
        effect->ConnectParameterChanged(fx::reverb::kWetPercent, [&heard](unsigned, float) { ++heard; });
    // Cleared because enabling the effect came before; the flag must now show the effect of the
    // next writes alone.
    track->SetPreRenderDirtyState(false);
    control->SetParamNormalized(2, 0.25f);
    EXPECT_EQ(heard, 0) << "the effect already holds the target";
    EXPECT_FALSE(track->GetPreRenderDirtyState());
    // 1.0 maps to 60, which differs from the 15 held, so this one reaches the effect.
    control->SetParamNormalized(2, 1.0f);
    EXPECT_EQ(heard, 1);
    EXPECT_FLOAT_EQ(effect->GetParam(fx::reverb::kWetPercent), 60.0f);
    EXPECT_TRUE(track->GetPreRenderDirtyState()) << "a write makes the track's pre-render stale";
}

// Reading inverts each mapping and accepts the result only if the mappings agree. Status 0 is a
// usable value, 2 a value that conflicts or lies out of range, and 3 means that no mapping can
// determine one. Every failure gives -1.
TEST_F(SimplifiedComponentControl, ReadsValuesBackThroughItsMappings)
{
    namespace rev = fx::reverb;
    struct Row {
        const char* what;
        std::vector<ParameterMapping> mappings;
        float wet, dry;
        int status;
        float value;
    };
    // Wet 30 of 60 and dry 50 of 100 both give 0.5 and agree; with dry at 80 the answers are 0.5
    // and 0.8, too far apart. Slight overshoot is let through unclamped: 50.25 / 50 = 1.005
    // passes, while 50.5 / 50 = 1.01 does not.
    const Row rows[] = {
        {"one mapping", {Linear(rev::kWetPercent, 0, 60)}, 30, 100, 0, 0.5f},
        {"two mappings that agree", {Linear(rev::kWetPercent, 0, 60), Linear(rev::kDryPercent, 0, 100)}, 30, 50, 0, 0.5f},
        {"two mappings more than 0.01 apart", {Linear(rev::kWetPercent, 0, 60), Linear(rev::kDryPercent, 0, 100)}, 30,
         80, 2, -1.0f},
        {"1.005 is accepted", {Linear(rev::kWetPercent, 0, 50)}, 50.25f, 100, 0, 1.005f},
        {"1.01 is out of range", {Linear(rev::kWetPercent, 0, 50)}, 50.5f, 100, 2, -1.0f},
        {"a constant determines nothing", {ParameterMapping(rev::kDryPercent, tonewise::kMappingCurve_Constant, {100})},
         30, 100, 3, -1.0f},
        {"no mapping", {}, 30, 100, 3, -1.0f},
    };
    const Control control = Make(fx::kReverbID);
    // Needed before any row, since without an effect each read would end with status 1.
    control->SetEnabled(true, false);
    const auto effect = Effect(control);
    ASSERT_TRUE(effect);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Mappings would otherwise carry over from the row before, and the last row needs
        // parameter 2 to have none.
        control->ClearParameterMappings();
        if (!row.mappings.empty())
            control->SetParameterMappings(2, row.mappings);
        // Set on the effect itself, so the control has to work from what the effect holds and not
        // from a value it wrote.
        effect->SetParam(rev::kWetPercent, row.wet);
        effect->SetParam(rev::kDryPercent, row.dry);
        float value = 0.0f;
        EXPECT_EQ(control->GetParamNormalized(2, value), row.status);
        EXPECT_NEAR(value, row.value, 1e-4);
    }
}

TEST_F(SimplifiedComponentControl, KeepsTheIdentityTheClipRecorded)
{
    const Control fresh = Make(fx::kHighPassID);
    fresh->SetEnabled(true, false);
    // The lookup goes by the control's GUID, so finding the effect already shows that the control
    // took it over.
    ASSERT_TRUE(Effect(fresh));
    EXPECT_FALSE(fresh->GetComponentGuid().IsNil()) << "a zero GUID takes the new effect's";

    const zvcore::utility::Guid recorded = zvcore::utility::Guid::Create();
    const Control stored = Make(fx::kReverbID, recorded);
    stored->SetEnabled(true, false);
    const auto effect = Effect(stored);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetGuid(), recorded) << "the new effect takes the stored GUID";

    // Holding the filter keeps it alive after its effect leaves the rack, so its state can still
    // be checked.
    const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter = effect->GetAudioFilter();
    stored->SetEnabled(false, true);
    EXPECT_FALSE(Effect(stored));
    EXPECT_TRUE(filter->IsSuspended()) << "the removed effect drops its real-time state";
    // Only the reverb is gone; the high-pass that another control put there stays.
    EXPECT_EQ(Layout(), std::vector<std::string>{"hv.HighPass"});
    stored->SetEnabled(true, false);
    ASSERT_TRUE(Effect(stored));
    EXPECT_EQ(Effect(stored)->GetGuid(), recorded) << "enabled again under the same identity";
}

TEST_F(SimplifiedComponentControl, TellsItsSectionOfChangesMadeElsewhere)
{
    const Control control = Make(fx::kReverbID);
    // Set before enabling, because the mark is counted when the effect enters the rack and counted
    // down when it leaves.
    control->SetCPUIntensive(true);
    control->SetParameterMappings(2, {Linear(fx::reverb::kWetPercent, 0.0f, 60.0f)});
    control->SetEnabled(true, false);
    control->SetListening(true);
    const auto effect = Effect(control);
    ASSERT_TRUE(effect);
    EXPECT_EQ(PrerenderMark(), 1) << "an expensive effect marks its clip";
    std::vector<std::tuple<bool, int, unsigned, float>> heard;
    const boost::signals2::scoped_connection connection = control->RegisterForChanges(
        [&heard](bool enable, int param, unsigned index, float value) { heard.emplace_back(enable, param, index, value); });

    // Goes through the editor's undo action, not through the control, as an edit in the effect's
    // own window would. Redo carries out the action for the first time.
    boost::intrusive_ptr<app::AudioComponentEditor> editor = new app::AudioComponentEditor(effect);
    const auto edit = editor->CreateSetParameterAction("$$$/test/Wet=Wet", fx::reverb::kWetPercent,
                                                       effect->GetParam(fx::reverb::kWetPercent), 42.0f, {});
    ASSERT_TRUE(edit);
    edit->Redo();
    ASSERT_EQ(heard.size(), 1u) << "an undoable edit of the effect";
    // The notice has the section's parameter number and the effect's own, with the value in the
    // effect's units: 42, not the normalized 0.7.
    EXPECT_EQ(heard[0], std::make_tuple(false, 2, unsigned(fx::reverb::kWetPercent), 42.0f));

    // Sends 6 to the effect (0.1 * 60). Echoing it would make the section answer its own write.
    control->SetParamNormalized(2, 0.1f);
    EXPECT_EQ(heard.size(), 1u) << "its own write is not reported back";

    const unsigned slot = unsigned(Rack()->GetSlotForComponent(effect->GetAudioFilter().get()));
    Rack()->SetSlotPower(slot, false);
    ASSERT_EQ(heard.size(), 2u);
    // A power change names the on/off parameter 1 and has no effect parameter or value to give.
    // The effect stays in its slot, yet the control counts as off.
    EXPECT_EQ(heard[1], std::make_tuple(true, 1, tw::SimplifiedComponentControl::kNoComponentParam, -1.0f));
    EXPECT_FALSE(control->IsEnabled());

    const auto removal = app::EffectsRackEditor(Rack()).CreateRemoveAudioComponentAction(slot);
    removal->Redo();
    ASSERT_EQ(heard.size(), 3u) << "the effect removed";
    EXPECT_TRUE(std::get<0>(heard[2]));
    EXPECT_EQ(PrerenderMark(), 0) << "the mark counted down";
    float value = 0.0f;
    // The last value written was 0.1; it must not be answered for an effect that is no longer
    // there.
    EXPECT_EQ(control->GetParamNormalized(2, value), 1) << "the cache is dropped";
    // The GUID outlives the removal, so the control can know the effect again if it is put back.
    EXPECT_EQ(control->GetComponentGuid(), effect->GetGuid());
}

TEST_F(SimplifiedComponentControl, DisablingDuringPlaybackPowersOffAndRemovesOnceStopped)
{
    const boost::intrusive_ptr<zvplayer::Player> player = zvplayer::Player::Create();
    app::Transport::Get().SetPlayer(player, nullptr);
    const Control control = Make(fx::kHighPassID);
    control->SetListening(true);
    // Playback starts before the enabling, so the rack is changed under a running player.
    player->SetState(zvplayer::Player::kState_Playing);
    control->SetEnabled(true, false);
    ASSERT_TRUE(Effect(control));
    EXPECT_TRUE(player->IsPlaying() && !player->IsPaused()) << "held still around the rack edit, then going on";

    // Taking an effect out of the rack is put off while the player runs; silencing it by slot
    // power is immediate.
    control->SetEnabled(false, false);
    ASSERT_TRUE(Effect(control)) << "only powered off while playing";
    EXPECT_FALSE(Rack()->IsSlotPowered(0));
    // The state change itself triggers the removal. No queue has to be run between this line and
    // the check.
    player->SetState(zvplayer::Player::kState_Stopped);
    EXPECT_FALSE(Effect(control)) << "removed once playback stopped";
    EXPECT_TRUE(Layout().empty());
}

} // namespace
