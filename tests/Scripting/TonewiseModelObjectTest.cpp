// The "Tonewise" class over a session's clips: the mix type set and read on every clip, clips
// recorded as given (twice, on no track of the session, deleted later), the session closed; the
// master templates and the user presets of the current one, a preset applied whatever template it
// belongs to and a failed application refused; the template choice with its fall-back; a second
// object leaving the panel's configuration and executor alone; the mix-type constants; and hostile
// arguments.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SoundPanelTestSupport.h"
#include "Undo/MultiUndoer.h"
#include "hbe/scripting/HvScriptObject.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/Tonewise.h"
#include "zvscripting/AnonObject.h"
#include "zvscripting/definition/ScriptObjectDefinition.h"

namespace {

using namespace soundpanel;
using zvcore::utility::Guid;

// The tests call a panel object's C++ methods over clips of a session, and the script tests near
// the end reach the same class from JavaScript. Failures are told apart by the exception, its code
// through ErrorType or its message through ErrorText. What a panel reports is checked against the
// clips themselves through ModeOf, so a value merely remembered by the panel would not pass. The
// configuration manager, the action executor and the mode descriptors are reached through global
// accessors and not through the panel, so a test that replaces one of them affects panels already
// made.
const std::string kNoDocument =
    hsc::dom::HvScriptObject::GetExceptionText(hsc::dom::HvScriptObject::kException_NoDocument);
// Expected where an argument names nothing usable, and also where the action behind a valid
// request does not run. The code alone does not tell these two apart.
constexpr int kUnusable = zvscripting::kScriptException_Unusable;
// Expected where no recorded clip is left to answer for, and from a section whose identifier
// matches nothing.
constexpr int kNoModel = zvscripting::kScriptException_MainThreadFailure;

/// An executor that runs nothing and says so.
class RefusingExecutor : public tonewise::ActionExecutor {
public:
    // Both ways of running an action answer false and leave the action untouched, so a caller that
    // ignored the answer would report a change that never happened.
    bool ExecuteAction(const boost::intrusive_ptr<zvundo::Action>&) override { return false; }
    bool ExecuteActionWithoutUndo(const boost::intrusive_ptr<zvundo::Action>&, bool) override { return false; }
    boost::signals2::connection RegisterForActionExecution(const ExecutionSignal::slot_type& slot) override
    {
        // Connecting works as usual, but since nothing runs here the signal is never raised.
        return signal_.connect(slot);
    }

private:
    ExecutionSignal signal_;
};

// Takes one property out of a list of records, keeping their order, so that a whole column can be
// compared at once or indexed alongside another column.
std::vector<std::string> Field(const std::vector<zvscripting::AnonObjectPtr>& records, const std::string& key)
{
    std::vector<std::string> values;
    for (const zvscripting::AnonObjectPtr& record : records) {
        // Declared inside the loop so that a record without the property cannot pick up the value
        // of the one before it.
        std::string value;
        record->GetPropList().GetValue(key, value);
        values.push_back(value);
    }
    return values;
}

class TonewiseObject : public SoundPanelScripts {
protected:
    /// A user presets file: one preset of the dialogue mode's default template, one of the music
    /// mode's, each setting the pan position.
    void UseTwoUserPresets()
    {
        // The template GUIDs are asked for at run time and put into the file, so the presets
        // belong to the default templates whatever GUIDs those have.
        dialogueTemplate_ = tonewise::PresetsCache::GetDefaultConfigGuid("mode_dialogue").AsStdString();
        musicTemplate_ = tonewise::PresetsCache::GetDefaultConfigGuid("mode_music").AsStdString();
        // The key "1" under model_pan is the parameter's identifier. A test that applies the
        // second preset reads parameter 1 of that section and expects 0.75.
        UseUserPresets(R"([{"guid": ")" + kDialoguePreset + R"(", "name": "Left", "template": ")" + dialogueTemplate_ +
                       R"(", "values": {"model_pan": {"1": 0.25}}},
                          {"guid": ")" + kMusicPreset + R"(", "name": "Right", "template": ")" + musicTemplate_ +
                       R"(", "values": {"model_pan": {"1": 0.75}}}])");
    }

    const std::string kDialoguePreset = "0a0b0c0d-0000-4000-8000-000000000001";
    const std::string kMusicPreset = "0a0b0c0d-0000-4000-8000-000000000002";
    std::string dialogueTemplate_;
    std::string musicTemplate_;
};

TEST_F(TonewiseObject, MixTypeIsSetOnEveryClipAndCleared)
{
    const Panel panel = NewPanel({clip_, other_});
    EXPECT_EQ(panel->GetMixType(), "not_set");
    // Asserted after the panel has been made and read, so the dirty state found further down can
    // come from nothing but setting the mix type.
    ASSERT_FALSE(session_->IsDirty(app::Document::kDirtyState_Any));
    EXPECT_TRUE(panel->SetMixType("mode_dialogue"));
    EXPECT_EQ(ModeOf(clip_), "mode_dialogue");
    EXPECT_EQ(ModeOf(other_), "mode_dialogue");
    EXPECT_EQ(panel->GetMixType(), "mode_dialogue");
    // A new panel over the other clip alone gives the same answer, so the type is read from the
    // clip and not from the panel that set it.
    EXPECT_EQ(NewPanel({other_})->GetMixType(), "mode_dialogue");
    // Written without undo, the session changed all the same.
    EXPECT_EQ(session_->GetUndoer()->GetLevel(), 0u);
    EXPECT_TRUE(session_->IsDirty(app::Document::kDirtyState_Any));

    EXPECT_TRUE(panel->SetMixType("not_set"));
    // On the clip, not_set is stored as the unknown mode. It is the accepted way to clear the
    // type: an empty text is refused just like a name that no mode has.
    EXPECT_EQ(ModeOf(clip_), tonewise::kAdjustmentsModeUnknown);
    EXPECT_EQ(panel->GetMixType(), "not_set");
    EXPECT_EQ(ErrorType([&] { panel->SetMixType("mode_nonesuch"); }), kUnusable);
    EXPECT_EQ(ErrorType([&] { panel->SetMixType(""); }), kUnusable);
}

TEST_F(TonewiseObject, WithoutClipsThereIsNoModel)
{
    const Panel panel = NewPanel({});
    EXPECT_EQ(ErrorType([&] { panel->GetMixType(); }), kNoModel);
    EXPECT_EQ(ErrorType([&] { panel->SetMixType("mode_music"); }), kNoModel);
    EXPECT_EQ(ErrorType([&] { panel->GetSection("model_pan"); }), kNoModel);
    // The preset getter is the exception here: without a model it answers with an empty text,
    // while the calls above raise an error.
    EXPECT_EQ(panel->GetUserPresetGuid(), "");
}

TEST_F(TonewiseObject, ClipsAreRecordedAsGivenAndAdded)
{
    const Panel panel = NewPanel({clip_});
    // The clip is already recorded by the constructor. It is added a second time, not replaced or
    // merged, so the count below is 2.
    EXPECT_TRUE(panel->SetClips({ClipObject(clip_)}));
    ASSERT_TRUE(panel->GetModel());
    EXPECT_EQ(panel->GetModel()->GetMixTypeClipModels().size(), 2u);

    // A clip of another session lies on no track of this one: accepted, not recorded.
    const sessiontest::SessionPtr elsewhere = NewListedSession(u"T.hvsx");
    const sessiontest::ClipPtr foreign = sessiontest::AddClip(elsewhere, sessiontest::AddTrack(elsewhere), 0, 500);
    // The answer is true although nothing is added, so a caller cannot tell from it whether the
    // clip was recorded; the unchanged count shows that it was not.
    EXPECT_TRUE(panel->SetClips({ClipObject(foreign, elsewhere->GetUniqueDocID())}));
    EXPECT_EQ(panel->GetModel()->GetMixTypeClipModels().size(), 2u);

    // Objects of another class: refused at that element, the clips before it kept.
    EXPECT_EQ(ErrorType([&] { panel->SetClips({ClipObject(other_), Proxy(session_)}); }), kUnusable);
    EXPECT_EQ(panel->GetModel()->GetMixTypeClipModels().size(), 3u);
}

TEST_F(TonewiseObject, DeletedClipsDropOutAndAClosedSessionIsAnError)
{
    const Panel panel = NewPanel({clip_, other_});
    ASSERT_TRUE(panel->SetMixType("mode_music"));
    ASSERT_TRUE(Sequence()->RemoveAudioClip(clip_, first_));
    // The panel is not told about the removal. Its next answer counts just the clips that still
    // exist, here one of the two.
    EXPECT_EQ(panel->GetModel()->GetMixTypeClipModels().size(), 1u);
    EXPECT_EQ(panel->GetMixType(), "mode_music");
    ASSERT_TRUE(Sequence()->RemoveAudioClip(other_, first_));
    // With the last clip gone the panel behaves like one made without clips.
    EXPECT_EQ(ErrorType([&] { panel->GetMixType(); }), kNoModel);

    // The clips are already gone at this point, so the missing model would be an error of its own.
    // Getting the no-document text shows that the closed session is noticed first. The preset
    // getter fails here too, although without clips in an open session it answers with an empty
    // text.
    manager.RemoveDocuments({session_});
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { panel->GetMixType(); }, [&] { panel->SetMixType("mode_music"); },
             [&] { panel->GetUserPresetGuid(); }, [&] { panel->GetSection("model_pan"); },
             [&] { panel->GetAvailableUserPresets(); }})
        EXPECT_EQ(ErrorText(call), kNoDocument);
}

TEST_F(TonewiseObject, UserPresetsAreListedByTemplateAndApplied)
{
    UseTwoUserPresets();
    const Panel panel = NewPanel({clip_, other_});
    // Clips without a mix type have no template to list presets of.
    EXPECT_TRUE(panel->GetAvailableUserPresets().empty());
    ASSERT_TRUE(panel->SetMixType("mode_dialogue"));
    const auto presets = panel->GetAvailableUserPresets();
    // The file holds two presets, but just the one belonging to the dialogue template is listed
    // for a dialogue clip.
    EXPECT_EQ(Field(presets, "name"), std::vector<std::string>{"Left"});
    EXPECT_EQ(Field(presets, "guid"), std::vector<std::string>{kDialoguePreset});

    // A preset of another template is applied all the same.
    EXPECT_TRUE(panel->SetUserPresetGuid(kMusicPreset));
    EXPECT_EQ(panel->GetUserPresetGuid(), kMusicPreset);
    const Section pan = SectionOf(panel, "model_pan");
    // 0.75 is the value in the file for the music preset, so the preset was really applied and not
    // merely noted as current.
    EXPECT_FLOAT_EQ(pan->GetParamNormalized(1), 0.75f);
    EXPECT_EQ(session_->GetUndoer()->GetLevel(), 0u);
}

TEST_F(TonewiseObject, UnusableUserPresetsAreRefused)
{
    UseTwoUserPresets();
    const Panel panel = NewPanel({clip_});
    ASSERT_TRUE(panel->SetMixType("mode_dialogue"));
    // The texts are the null GUID, two that are no GUID at all, a well-formed one that no preset
    // has, and a very long run of braces. They fail with the same code, and the message is cut to
    // 40 characters to keep a failure readable.
    for (const std::string& text : {Guid().AsStdString(), std::string("not a guid"), std::string(""),
                                   Guid::Create().AsStdString(), std::string(10000, '{')})
        EXPECT_EQ(ErrorType([&] { panel->SetUserPresetGuid(text); }), kUnusable) << text.substr(0, 40);
    // None of the refused texts was taken over. With a clip present, having no preset reads as the
    // null GUID and not as an empty text.
    EXPECT_EQ(panel->GetUserPresetGuid(), Guid().AsStdString());
}

TEST_F(TonewiseObject, AnApplicationThatDoesNotRunIsAnError)
{
    UseTwoUserPresets();
    const Panel panel = NewPanel({clip_});
    // The mix type is set while actions still run; otherwise the clip would have no type and the
    // calls below could fail for that reason.
    ASSERT_TRUE(panel->SetMixType("mode_dialogue"));
    // The panel's start-up again, with an executor that runs nothing.
    tonewise::Initialize(tonewise::GetSessionHandler(), new RefusingExecutor());
    // The presets are put in place again after the start-up. An unknown preset is refused with the
    // same code as a failed action, so without them the next check could pass for the wrong
    // reason.
    UseTwoUserPresets();
    EXPECT_EQ(ErrorType([&] { panel->SetUserPresetGuid(kDialoguePreset); }), kUnusable);
    EXPECT_EQ(ErrorType([&] { panel->SetMixType("mode_music"); }), kUnusable);
    // The clip still has its earlier type, so the refused change to music left no trace on it.
    EXPECT_EQ(ModeOf(clip_), "mode_dialogue");
}

TEST_F(TonewiseObject, MasterTemplatesOfEveryMixType)
{
    // Templates belong to the configuration and not to clips, so a panel without clips can list
    // them.
    const Panel panel = NewPanel({});
    const auto templates = panel->GetAvailableMasterTemplateGuids();
    const std::vector<std::string> mixTypes = Field(templates, "mixtype");
    EXPECT_EQ(mixTypes, (std::vector<std::string>{"mode_dialogue", "mode_music", "mode_backgroundmusic", "mode_sfx",
                                                  "mode_ambience", "mode_other"}));
    EXPECT_EQ(Field(templates, "name")[0], "Dialogue");
    // Index 1 is the music entry in the order asserted above; the columns line up because they are
    // read from the same records.
    EXPECT_EQ(Field(templates, "guid")[1], tonewise::PresetsCache::GetDefaultConfigGuid("mode_music").AsStdString());
    EXPECT_EQ(panel->GetCurrentMasterTemplateGuid("mode_music"), Field(templates, "guid")[1]);
    // An unknown mix type gives the null GUID as text and raises no error.
    EXPECT_EQ(panel->GetCurrentMasterTemplateGuid("mode_nonesuch"), Guid().AsStdString());
}

TEST_F(TonewiseObject, PickingAnUnknownTemplateFallsBackToTheFirst)
{
    const Panel panel = NewPanel({});
    tonewise::ConfigurationManager* const manager = tonewise::ConfigurationManager::Get();
    const auto handler = manager->GetConfigPresetHandler("mode_music");
    ASSERT_TRUE(handler);
    const Guid first = handler->GetPresetList().front().presetGuid;
    // The answer is true even though no template has this GUID: the first one becomes current, and
    // the handler remembers that the requested one is missing.
    EXPECT_TRUE(panel->SetMasterTemplate("mode_music", Guid::Create().AsStdString()));
    EXPECT_EQ(handler->GetCurrentPresetGuid(), first);
    EXPECT_TRUE(handler->IsPresetMissing());
    // The null GUID also selects the first template, but it counts as asking for none in
    // particular, so the missing mark from the step before is cleared.
    EXPECT_TRUE(panel->SetMasterTemplate("mode_music", Guid().AsStdString()));
    EXPECT_EQ(handler->GetCurrentPresetGuid(), first);
    EXPECT_FALSE(handler->IsPresetMissing());
    // Text that is no GUID reads as the null one.
    EXPECT_TRUE(panel->SetMasterTemplate("mode_music", "no guid at all"));
    EXPECT_FALSE(handler->IsPresetMissing());
    // The GUID is valid this time, so the refusal comes from the mix type alone.
    EXPECT_FALSE(panel->SetMasterTemplate("mode_nonesuch", first.AsStdString()));
}

TEST_F(TonewiseObject, ASecondObjectLeavesThePanelAsItIs)
{
    const Panel panel = NewPanel({clip_});
    tonewise::ConfigurationManager* const manager = tonewise::ConfigurationManager::Get();
    // Holding references keeps both objects alive during the test, so a replacement could not turn
    // up at the same address and pass the comparison.
    const boost::intrusive_ptr<tonewise::ActionExecutor> executor = tonewise::GetActionExecutor();
    const boost::intrusive_ptr<tonewise::SessionHandlerInterface> handler = tonewise::GetSessionHandler();
    // Leaves a mark in the configuration: the missing state set here would be lost if making the
    // second panel built the configuration again, and the check further down looks for it.
    ASSERT_TRUE(panel->SetMasterTemplate("mode_music", Guid::Create().AsStdString()));
    const Panel second = NewPanel({clip_});
    EXPECT_EQ(tonewise::ConfigurationManager::Get(), manager);
    EXPECT_EQ(tonewise::GetActionExecutor(), executor);
    EXPECT_EQ(tonewise::GetSessionHandler(), handler);
    EXPECT_TRUE(manager->GetConfigPresetHandler("mode_music")->IsPresetMissing());
    EXPECT_TRUE(second->SetMixType("mode_music"));
    EXPECT_EQ(session_->GetUndoer()->GetLevel(), 0u);
}

TEST_F(TonewiseObject, GetSectionNeedsAMixType)
{
    const Panel panel = NewPanel({clip_});
    // A clip without a mix type is a different failure from having no clip at all, which gives the
    // no-model code.
    EXPECT_EQ(ErrorType([&] { panel->GetSection("model_pan"); }), kUnusable);
    ASSERT_TRUE(panel->SetMixType("mode_ambience"));
    EXPECT_TRUE(SectionOf(panel, "model_pan"));
    // An identifier no section has still gives an object; it has no model.
    const Section bogus = SectionOf(panel, "model_nonesuch");
    // The identifier is not checked when the section is fetched; the error comes with the first
    // call that needs the model.
    ASSERT_TRUE(bogus);
    EXPECT_EQ(ErrorType([&] { bogus->GetNumParams(); }), kNoModel);
}

/// The mix-type constants of a definition built over the modes in use.
std::vector<std::string> MixTypeConstants()
{
    // Built anew on each call and not taken from a panel, so that it reflects the modes in force
    // at that moment.
    boost::intrusive_ptr<zvscripting::definition::ScriptObjectDefinitionBase> definition(
        new zvscripting::definition::ScriptObjectDefinition<app::dom::TonewiseModelObjectHV>("Tonewise", ""));
    // The items are defined by this call, so it has to come before GetItems is read.
    definition->DefineObjectItems();
    std::vector<std::string> names;
    for (const auto& item : definition->GetItems())
        if (item->GetName().rfind("MIX_TYPE_", 0) == 0) {
            names.push_back(item->GetName());
            EXPECT_EQ(item->GetFlags().Get(), 0x4141u) << item->GetName();
        }
    return names;
}

TEST_F(TonewiseObject, MixTypeConstantsFollowTheModes)
{
    // The names come in alphabetical order, unlike the master templates, which begin with dialogue
    // and music. The not_set constant comes on top of the six modes.
    EXPECT_EQ(MixTypeConstants(),
              (std::vector<std::string>{"MIX_TYPE_MODE_AMBIENCE", "MIX_TYPE_MODE_BACKGROUNDMUSIC", "MIX_TYPE_MODE_DIALOGUE",
                                        "MIX_TYPE_MODE_MUSIC", "MIX_TYPE_MODE_OTHER", "MIX_TYPE_MODE_SFX",
                                        "MIX_TYPE_NOT_SET"}));
    const auto* dialogue = ItemOf(*NewPanel({}), "MIX_TYPE_MODE_DIALOGUE").GetHelp().c_str();
    EXPECT_STREQ(dialogue, "Mix Type: Dialogue");
    tonewise::ModeDescriptorCache::Get().SetDescriptors(tonewise::AdjustmentsModeDescriptors{});
    // With no modes left, not_set remains, so that constant does not depend on the descriptors.
    EXPECT_EQ(MixTypeConstants(), std::vector<std::string>{"MIX_TYPE_NOT_SET"});
    // The cache is global, so leaving it empty would take the mix types away from tests that run
    // later in the same process.
    tonewise::ModeDescriptorCache::Get().UseDefaultDescriptors();
}

TEST_F(TonewiseObject, ItemsCarryTheirFlags)
{
    const Panel panel = NewPanel({});
    const struct {
        const char* item;
        unsigned int flags;
    } rows[] = {
        {"setClips", 0x24004},  {"setMasterTemplate", 0x24004},         {"getCurrentMasterTemplateGuid", 0x24004},
        {"mixType", 0x204002},  {"availableMasterTemplateGuids", 0x404001}, {"userPresetGuid", 0x204002},
        {"availableUserPresets", 0x404001}, {"getSection", 0x24004},
    };
    for (const auto& row : rows)
        // The library adds its main-thread bit to the main-thread access words.
        EXPECT_EQ(ItemOf(*panel, row.item).GetFlags().Get() & ~zvscripting::kItemFlag_MainThread, row.flags) << row.item;
    // Asserted first because the next line goes through this pointer.
    ASSERT_TRUE(panel->GetDefinition()->GetConstructor());
    EXPECT_EQ(panel->GetDefinition()->GetConstructor()->GetFlags().Get(), 0x4080u);
    EXPECT_TRUE(panel->GetDefinition()->GetObjectFlags().HasAny(zvscripting::kObjectFlag_Excluded));
}

} // namespace

namespace {

TEST_F(TonewiseObject, HostileScriptsGetErrorsOrFalse)
{
    // tryIt turns each outcome into one word, the result as text or "error", so sixteen calls give
    // one line to compare. Statements outside it are expected to succeed; an exception there would
    // end the script before anything is printed.
    const Lines lines = RunAll(R"(
        var s = app.activeDocument, clips = s.audioTracks.audioClipTracks[0].audioClips, list = [], answers = [];
        for (var i = 0; i < clips.length; ++i) list.push(clips[i]);
        function tryIt(f) { try { answers.push(String(f())); } catch (e) { answers.push('error'); } }
        tryIt(function () { return new Tonewise(5, list); });
        tryIt(function () { return new Tonewise(s, [1, 2]); });
        tryIt(function () { return new Tonewise(s, [s]); });
        var t = new Tonewise(s, list);
        tryIt(function () { return t.getSection('model_pan'); });
        t.mixType = Tonewise.MIX_TYPE_MODE_MUSIC;
        tryIt(function () { t.userPresetGuid = 'no guid'; });
        tryIt(function () { t.userPresetGuid = '{00000000-0000-0000-0000-000000000000}'; });
        tryIt(function () { return t.setMasterTemplate('mode_music', 'no guid'); });
        tryIt(function () { return t.setMasterTemplate('no mode', 'no guid'); });
        var pan = t.getSection(TonewiseSection.PAN), odd = t.getSection('model_' + 'x'.repeat(1000));
        tryIt(function () { return pan.getParamName(4294967295); });
        tryIt(function () { return pan.getParamNormalized(4294967295); });
        tryIt(function () { return pan.setParamNormalized(4294967295, 0.5); });
        tryIt(function () { return pan.getParamName(4294967296); });
        tryIt(function () { return pan.setParamNormalized(TonewiseSection.PAN_POSITION, NaN); });
        tryIt(function () { return pan.toPhysical(TonewiseSection.PAN_POSITION, NaN) === pan.toPhysical(1, NaN); });
        tryIt(function () { return odd.getNumParams(); });
        tryIt(function () { return t.getCurrentMasterTemplateGuid('x'.repeat(100000)); });
        console.log(answers.join(' '));
        console.log(t.mixType, t.availableUserPresets.length, pan.getParamName(TonewiseSection.PAN_POSITION));
    )");
    ASSERT_EQ(lines.size(), 2u);
    // The words follow the calls in order: three failed constructors, the section asked for before
    // a mix type is set, and the two preset GUIDs are the first six errors. For a parameter that
    // does not exist the getters raise an error while the setter answers false, and it answers
    // false for NaN too. The false from comparing the two conversions is what NaN on both sides
    // gives, since NaN does not equal itself.
    EXPECT_EQ(lines[0], "error error error error error error true false error error false error false false error "
                        "00000000-0000-0000-0000-000000000000");
    // Read after all the bad calls: the mix type set in the script still holds and the pan section
    // still answers. No presets are listed because this test puts none in place.
    EXPECT_EQ(lines[1], "mode_music 0 pan_position");
}

TEST_F(TonewiseObject, AClosedSessionsClipsAreRefused)
{
    const sessiontest::SessionPtr closing = NewListedSession(u"T.hvsx");
    const sessiontest::ClipPtr clip = sessiontest::AddClip(closing, sessiontest::AddTrack(closing), 0, 500);
    // The script object is made while its session is still open, so it is the later closing that
    // makes it invalid.
    const ScriptObjectPtr object = ClipObject(clip, closing->GetUniqueDocID());
    const Panel panel = NewPanel({clip_});
    manager.RemoveDocuments({closing});
    // A clip of another session that is still open is accepted and skipped; once that session is
    // closed the object itself is refused, with a code of its own.
    EXPECT_EQ(ErrorType([&] { panel->SetClips({object}); }), zvscripting::kScriptException_InvalidObject);
    // The panel's own clip is still recorded and nothing was added by the refused call.
    EXPECT_EQ(panel->GetModel()->GetMixTypeClipModels().size(), 1u);
}

} // namespace
