/*
 * Lines of words become reads and writes of the sound panel's section models, and named sets of
 * panel values are kept in the session. Panel and PanelSet resolve clips and a section to one
 * model. PanelSave, PanelConfigs and PanelApply work on the configuration list stored as a session
 * property, and first check that the panel's handler serves the same session. Values are parsed
 * and checked before an action is built, and the changes to clips run through ExecutePanelAction
 * as a single history entry. Helpers that fail have already reported why, so callers just return
 * false.
 */
#include "SessionPanelEdits.h"

#include "CommandRunner.h"
#include "EditSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Tonewise/ActionExecutor.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/MixTypeUtils.h"
#include "Tonewise/SectionModelDuration.h"
#include "Tonewise/SessionHandler.h"
#include "hbe/Clip.h"
#include "tonewise/Actions.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/ResultCodes.h"
#include "tonewise/SectionModelInterface.h"
#include "tonewise/SectionMultiModel.h"
#include "tonewise/SectionParams.h"
#include "tonewise/TonewiseConstants.h"
#include "tonewise/Tonewise.h"
#include "zvundo/MultiAction.h"

namespace hvhost {

namespace {

namespace tw = app::Tonewise;
using ModelPtr = boost::intrusive_ptr<tonewise::SectionModelInterface>;

/// One parameter as the panel reads it.
struct Reading {
    float normalized = 0.0f;
    float physical = 0.0f;
    // The result code of the normalised read, kept beside the value so that it can be printed and
    // compared.
    int code = 0;
    // PanelSet decides what changed with this, so a different result code alone counts as a change
    // even when both numbers stay. The floats are compared exactly, without a tolerance.
    friend bool operator==(const Reading&, const Reading&) = default;
};

/// The clips a word names: one "T:C", or "selected" for the session's selected clips (in the
/// order they were selected). Empty, having failed, for anything else.
std::vector<SessionEdit::ClipPtr> ClipsNamed(SessionEdit& edit, const std::string& word)
{
    std::vector<SessionEdit::ClipPtr> clips;
    if (word == "selected") {
        for (const auto& clip : edit.Session()->GetClipSelectionManager()->GetSelection())
            clips.emplace_back(clip);
        if (clips.empty())
            edit.Fail("no clip is selected");
    } else if (SessionEdit::ClipPtr clip = edit.ClipNamed(word)) {
        // A word that names no clip leaves the list empty with no Fail here, because ClipNamed is
        // relied on to have reported it.
        clips.push_back(clip);
    }
    return clips;
}

/// The mode the section is made in: the first clip's own when it shows the section, else the first
/// of the library's modes that shows it. Empty when none does.
std::string ModeFor(const SessionEdit::ClipPtr& clip, const std::string& section)
{
    const tonewise::ConfigurationManager* manager = tonewise::ConfigurationManager::Get();
    // Without a manager the result is the same empty string as for a section that no mode shows,
    // and MakeSection reports both alike.
    if (!manager)
        return {};
    // Filled by the lookups below but not read; whether a lookup succeeds is the answer.
    zvcore::proplist::PropList configuration;
    const std::string own = tw::MixTypeUtils::GetAdjustmentsMode(clip);
    if (manager->GetModelConfiguration(own, section, configuration))
        return own;
    // Descriptor order decides. If the first clip's own mode lacks the section and the second and
    // fourth descriptors show it, the second is returned.
    for (const tonewise::AdjustmentsModeDescriptor& mode : tonewise::ModeDescriptorCache::Get().GetDescriptors())
        if (manager->GetModelConfiguration(mode.GetModeID(), section, configuration))
            return mode.GetModeID();
    return {};
}

/// The section model of the clips, as the panel makes it; null, having failed, when there is none.
ModelPtr MakeSection(SessionEdit& edit, const std::vector<SessionEdit::ClipPtr>& clips, const std::string& section)
{
    // Checking the name against the factory's list first gives a mistyped section its own message,
    // apart from a known section that no mode shows.
    const std::vector<std::string>& names = tonewise::factory::GetModelNames();
    if (std::find(names.begin(), names.end(), section) == names.end()) {
        edit.Fail("no such section: " + section + " (tonewise.sections lists them)");
        return nullptr;
    }
    // front() needs a non-empty list, which SectionOfLine ensures by returning before this call.
    // The other clips have no say in the mode, even when theirs differ.
    const std::string mode = ModeFor(clips.front(), section);
    if (mode.empty()) {
        edit.Fail("no mode of the sound panel shows " + section);
        return nullptr;
    }
    // One clip model per clip goes into a single section model, so a later write to a parameter
    // addresses the clips together.
    tonewise::ClipModelList models;
    for (const SessionEdit::ClipPtr& clip : clips)
        models.push_back(new tw::MixTypeClipModel(clip));
    ModelPtr model;
    // Success needs both a true result and a model, since callers dereference what they get after
    // one null check.
    if (!tonewise::factory::CreateSectionModel(section, mode, tonewise::GetSessionHandler(), models, false, model) ||
        !model) {
        edit.Fail("the sound panel has no " + section + " for these clips");
        return nullptr;
    }
    return model;
}

// The index in the returned list is the parameter id; Panel and PanelSet rely on that when they
// print and compare.
std::vector<Reading> ReadAll(const tonewise::SectionModelInterface& model)
{
    // A negative count is raised to 0 first, because converting it to size_t would ask for an
    // enormous vector.
    std::vector<Reading> readings(size_t(std::max(model.GetNumParams(), 0)));
    for (int id = 0; id < int(readings.size()); ++id) {
        Reading& r = readings[size_t(id)];
        // The code is stored, not acted on, so a parameter that reads with an error still has its
        // row. The physical value is worked out from the normalised one, so this read has to come
        // first.
        r.code = model.GetParamNormalized(id, r.normalized);
        model.ToPhysical(id, r.normalized, r.physical);
    }
    return readings;
}

// The row is id, name, normalised value, physical value, result code and, if there is one, the
// unit: "3 Gain 0.5 -12 0 dB" for a parameter 3 called Gain.
void PrintReading(SessionEdit& edit, const tonewise::SectionModelInterface& model, int id, const Reading& r)
{
    char numbers[64];
    // Six significant digits keep each float within 12 characters, as in -1.17549e-38. With an int
    // of up to 11 and three spaces that is 38 at most, well inside the buffer.
    std::snprintf(numbers, sizeof numbers, " %.6g %.6g %d", r.normalized, r.physical, r.code);
    const tonewise::ParamDefinition definition = model.GetParamDefinition(id);
    edit.Out() << id << u" " << zvcore::UTF8to16(definition.GetName()) << zvcore::UTF8to16(numbers);
    if (!definition.GetUnit().empty())
        edit.Out() << u" " << zvcore::UTF8to16(definition.GetUnit());
    edit.Out() << zvcore::endl;
}

/// The parameter a word names: its number, or its name as the panel prints it. -1 for none.
int ParameterNamed(const tonewise::SectionModelInterface& model, const std::string& word)
{
    int64_t id = -1;
    // A word that parses as an integer is taken as an id and is not tried as a name: with 10
    // parameters "12" gives -1. The range is checked in 64 bits, before the cast to int could cut
    // a large number down to a valid id.
    if (ParseInteger(word, id))
        return id >= 0 && id < model.GetNumParams() ? int(id) : -1;
    // Names must match exactly, including case, and the lowest id wins if two parameters share
    // one.
    for (int i = 0; i < model.GetNumParams(); ++i)
        if (model.GetParamDefinition(i).GetName() == word)
            return i;
    return -1;
}

/// The normalised value a word gives the parameter: bare, normalised already (0 to 1); with its
/// unit, a physical value in the parameter's own unit. False, with `why`, for anything else.
bool NormalizedValue(const tonewise::SectionModelInterface& model, int id, const std::string& word, float& value,
                     std::string& why)
{
    const tonewise::ParamDefinition definition = model.GetParamDefinition(id);
    double number = 0.0;
    std::string unit;
    if (!ParseNumberWithUnit(word, number, unit)) {
        why = "\"" + word + "\" is no value of " + definition.GetName();
        return false;
    }
    if (unit.empty()) {
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (!(number >= 0.0 && number <= 1.0)) {
            why = "a normalised value lies from 0 to 1, not " + word;
            return false;
        }
        value = float(number);
        return true;
    }
    // ConvertUnit changes number in place into the parameter's unit, which the range test below
    // depends on. An empty unit is tested first, so a parameter without one accepts bare values
    // alone.
    if (definition.GetUnit().empty() || !ConvertUnit(number, unit, definition.GetUnit())) {
        why = definition.GetName() +
              (definition.GetUnit().empty() ? std::string(" takes a normalised value") : " takes " + definition.GetUnit()) +
              ", not " + unit;
        return false;
    }
    // The definition's limits may come in either order: a minimum of 12 and a maximum of -60 still
    // give low -60 and high 12.
    const float low = std::min(definition.GetMinValue(), definition.GetMaxValue());
    const float high = std::max(definition.GetMinValue(), definition.GetMaxValue());
    if (!(number >= low && number <= high)) {
        char range[64];
        std::snprintf(range, sizeof range, "%g to %g", double(low), double(high));
        why = definition.GetName() + " lies from " + range + " " + definition.GetUnit() + ", not " + word;
        return false;
    }
    // The range test has to precede this, so that an out-of-range value is refused with its limits
    // named. Narrowing to float cannot push the number past low or high, as both are floats
    // themselves.
    if (!model.ToNormalized(id, float(number), value)) {
        why = definition.GetName() + " cannot take " + word;
        return false;
    }
    return true;
}

/// Runs the panel's action as one history entry; false, having failed, when the history did not
/// take it or `who` refused a value (the writes before the refused one are then put back, and the
/// history took no entry).
bool ExecutePanelAction(SessionEdit& edit, const boost::intrusive_ptr<zvundo::Action>& action, const std::string& who)
{
    // The registered executor is preferred; when there is none, a local one serves this call and
    // is not registered here.
    boost::intrusive_ptr<tonewise::ActionExecutor> executor = tonewise::GetActionExecutor();
    if (!executor)
        executor = new tw::ActionExecutor();
    // A refused write arrives as an exception from inside ExecuteAction and becomes an ordinary
    // failed line here. Other exception types pass on to the caller.
    try {
        if (!executor->ExecuteAction(action))
            return edit.Fail("the session's history did not take the change");
    } catch (const tonewise::ParamWriteRefused& refused) {
        return edit.Fail(who + " refused " + refused.what());
    }
    return true;
}

/// The section a line names (words 1 and 2: the clips, the section); null, said, when there is none.
ModelPtr SectionOfLine(SessionEdit& edit, const Words& words)
{
    // Callers must have checked that the line has at least three words, since words[1] and
    // words[2] are read without a test.
    const std::vector<SessionEdit::ClipPtr> clips = ClipsNamed(edit, words[1]);
    if (clips.empty())
        return nullptr;
    return MakeSection(edit, clips, words[2]);
}

} // namespace

// Takes exactly the verb, the clips and the section. It builds the model, reads it and prints one
// row per parameter in id order, without running an action.
bool Panel(SessionEdit& edit, const Words& words)
{
    if (words.size() != 3)
        return edit.Usage();
    const ModelPtr model = SectionOfLine(edit, words);
    if (!model)
        return false;
    const std::vector<Reading> readings = ReadAll(*model);
    for (int id = 0; id < int(readings.size()); ++id)
        PrintReading(edit, *model, id, readings[size_t(id)]);
    return true;
}

// The line is handled in three stages: every assignment is parsed, the section is read and the
// writes run as one action, then the section is read again. A bad word in the first stage
// therefore ends the line before any value is written.
bool PanelSet(SessionEdit& edit, const Words& words)
{
    if (words.size() < 4)
        return edit.Usage();
    const ModelPtr model = SectionOfLine(edit, words);
    if (!model)
        return false;
    std::vector<std::pair<int, float>> writes;
    for (size_t i = 3; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The split is at the first equals sign: "Gain=-6dB" gives the name "Gain" and the value
        // "-6dB", while "=1" and "Gain=" are refused. A parameter whose own name holds an equals
        // sign can be given by number.
        const size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0 || equals + 1 == word.size())
            return edit.UsageFail("expected ID=VALUE or NAME=VALUE, not " + word);
        const int id = ParameterNamed(*model, word.substr(0, equals));
        if (id < 0)
            return edit.UsageFail("no parameter " + word.substr(0, equals) + " in " + words[2] + " (0 to " +
                                  std::to_string(model->GetNumParams() - 1) + ", or their names, as panel prints them)");
        float value = 0.0f;
        std::string why;
        if (!NormalizedValue(*model, id, word.substr(equals + 1), value, why))
            return edit.UsageFail(why);
        // A parameter given twice stays in the list twice, in the order of the line.
        writes.emplace_back(id, value);
    }
    // Has to be read before the action runs, as it is the baseline for the rows printed at the
    // end.
    const std::vector<Reading> before = ReadAll(*model);
    const zvcore::UTF16String name = u"Sound Panel";
    boost::intrusive_ptr<zvundo::Action> action;
    // The list cannot be empty: the line has at least four words, and each assignment either adds
    // a write or ends the line. Several writes are gathered in a MultiAction so that one undo
    // takes them all back.
    if (writes.size() == 1) {
        action = tonewise::CreateSetModelParamAction(model, writes[0].first, writes[0].second, name);
    } else {
        boost::intrusive_ptr<zvundo::MultiAction> all = new zvundo::MultiAction(name);
        all->SetActionType(tonewise::kActionType_SetSectionModelParam);
        for (const auto& [id, value] : writes)
            all->AddAction(tonewise::CreateSetModelParamAction(model, id, value, name));
        action = all;
    }
    if (!ExecutePanelAction(edit, action, words[2]))
        return false;
    // What the writes started (measurements, renders) ends before the change is read back.
    Settle();
    // The whole section is compared, not just the parameters written, so values that moved along
    // with them are printed too. Setting a parameter to the value it already has prints nothing
    // for it.
    const std::vector<Reading> after = ReadAll(*model);
    // The size test comes first because the section may have more parameters after the change; the
    // added ones have no earlier reading and are printed.
    for (int id = 0; id < int(after.size()); ++id)
        if (id >= int(before.size()) || !(after[size_t(id)] == before[size_t(id)]))
            PrintReading(edit, *model, id, after[size_t(id)]);
    return true;
}

namespace {

using Configuration = tonewise::Preset<tonewise::ConfigPresetData>;
using Configurations = std::vector<Configuration>;

/// The panel's session handler when it serves the line's session; null, having failed, otherwise.
boost::intrusive_ptr<tw::SessionHandler> HandlerOf(SessionEdit& edit)
{
    // The cast gives null for a missing handler or one of another kind. The document must match
    // because configurations are read from the line's session but written through the handler;
    // with two different sessions, one's list would replace the other's.
    const boost::intrusive_ptr<tw::SessionHandler> handler =
        boost::dynamic_pointer_cast<tw::SessionHandler>(tonewise::GetSessionHandler());
    if (!handler || handler->GetDocument() != edit.Session()) {
        edit.Fail("the sound panel does not follow this session (it follows the active one)");
        return nullptr;
    }
    return handler;
}

/// The session's configurations; false, having failed, when the stored list cannot be read (it is
/// then never written over).
bool ReadConfigurations(SessionEdit& edit, Configurations& out)
{
    out.clear();
    std::string text;
    // A missing or empty property means that no configuration was saved yet, which is a success
    // with an empty list.
    if (!edit.Session()->GetProperty(tonewise::kSessionPropertyKey_Configurations, text) || text.empty())
        return true;
    try {
        // If parsing throws, out stays empty and looks just like a session without configurations,
        // so callers must stop on false. PanelSave would otherwise store a list holding nothing
        // but its new entry.
        out = tw::SessionHandler::ParseConfigurations(text);
    } catch (const std::exception& error) {
        return edit.Fail(std::string("the session's panel configurations cannot be read (") + error.what() +
                         "); nothing is changed");
    }
    return true;
}

// The result points into the given vector, so it is valid only while that vector lives and is not
// changed. The first exact match is returned.
const Configuration* FindConfiguration(const Configurations& configurations, const std::string& name)
{
    for (const Configuration& configuration : configurations)
        if (configuration.name == name)
            return &configuration;
    return nullptr;
}

/// What a configuration keeps of a section: the normalised value of each parameter the section
/// lets a person set, by the parameter's name.
zvcore::proplist::PropList SettingsOf(const tonewise::SectionModelInterface& model)
{
    zvcore::proplist::PropList settings;
    // The duration section is recognised by its first inner model. For other sections duration
    // stays null and the target test in the loop does not apply.
    const auto* multi = dynamic_cast<const tonewise::SectionMultiModel*>(&model);
    const auto* duration =
        multi && !multi->GetModels().empty() ? dynamic_cast<const tw::SectionModelDuration*>(multi->GetModels()[0].get())
                                             : nullptr;
    for (int id = 0; id < model.GetNumParams(); ++id) {
        const tonewise::ParamDefinition definition = model.GetParamDefinition(id);
        if (!definition.IsValid() || definition.IsReadOnly() || definition.IsDerived())
            continue;
        // Without a target of its own the section shows the clip's length: no setting of the clip.
        if (duration && id == tonewise::SectionModelDurationParams::kTargetDuration && !duration->HasTargetDuration())
            continue;
        float value = 0.0f;
        const int code = model.GetParamNormalized(id, value);
        // With any other code the parameter is left out instead of being stored as 0, so applying
        // the configuration later does not touch it.
        if (code == tonewise::kResult_NoError || code == tonewise::kResult_ValueInconsistent)
            settings.SetValue(definition.GetName(), value);
    }
    return settings;
}

/// A stored setting as a float (a list read back from a session may hold it as a double).
bool SettingValue(const zvcore::proplist::PropList& settings, const std::string& name, float& value)
{
    if (settings.GetValue(name, value))
        return true;
    double wide = 0.0;
    // When neither read succeeds the result is false and value is left alone; PanelConfigs and
    // PanelApply then skip the setting.
    if (!settings.GetValue(name, wide))
        return false;
    value = float(wide);
    return true;
}

} // namespace

// Reads the sections of the clip's own mode into a configuration, puts it into the session's list
// by name, and reads the list back to confirm it was kept.
bool PanelSave(SessionEdit& edit, const Words& words)
{
    if (words.size() != 3)
        return edit.Usage();
    const SessionEdit::ClipPtr clip = edit.ClipNamed(words[1]);
    if (!clip)
        return false;
    if (!dynamic_cast<hbe::AudioClip*>(clip.get()))
        return edit.Fail(words[1] + " is not an audio clip");
    const std::string& name = words[2];
    if (name.empty())
        return edit.Fail("a configuration needs a name");
    const std::string mode = tw::MixTypeUtils::GetAdjustmentsMode(clip);
    const tonewise::AdjustmentsModeDescriptor* descriptor = tonewise::ModeDescriptorCache::Get().FindDescriptor(mode);
    // Unlike MakeSection, this does not fall back to another mode: the stored mode is what
    // PanelApply later gives to clips, so it has to be the clip's own.
    if (!descriptor)
        return edit.Fail(words[1] + " has no mix type (mixtype T:C MODE gives it one)");
    const boost::intrusive_ptr<tw::SessionHandler> handler = HandlerOf(edit);
    Configurations configurations;
    if (!handler || !ReadConfigurations(edit, configurations))
        return false;

    // Filled from nothing, so saving over an existing name drops sections and settings that the
    // clip no longer yields instead of merging them.
    Configuration saved;
    saved.name = name;
    saved.data.modeID = mode;
    for (const std::string& section : descriptor->GetSections()) {
        ModelPtr model;
        // A section that cannot be made for this clip is passed over, and the rest are still
        // saved.
        if (!tonewise::factory::CreateSectionModel(section, mode, handler, {new tw::MixTypeClipModel(clip)}, false,
                                                   model) ||
            !model)
            continue;
        // Sections without a storable value are not entered, so the count printed at the end can
        // be lower than the number of sections in the mode.
        if (zvcore::proplist::PropList settings = SettingsOf(*model); !settings.IsEmpty())
            saved.data.models[section] = std::move(settings);
    }
    // A name given again replaces that configuration, which keeps its identity.
    auto same = std::find_if(configurations.begin(), configurations.end(),
                             [&](const Configuration& c) { return c.name == name; });
    if (same != configurations.end()) {
        saved.presetGuid = same->presetGuid;
        saved.typeGuid = same->typeGuid;
        *same = saved;
    } else {
        // A new name gets a fresh GUID, which the check after storing uses to tell this entry from
        // another.
        saved.presetGuid = zvcore::utility::Guid::Create();
        configurations.push_back(saved);
    }
    // The handler is given the complete list, with the other configurations as they were read,
    // because a shorter list would lose them.
    handler->SetConfigurations(configurations, true);
    Configurations stored;
    if (!ReadConfigurations(edit, stored))
        return false;
    const Configuration* kept = FindConfiguration(stored, name);
    // Confirms the identity and the number of sections in the stored copy; the single values are
    // not compared.
    if (!kept || kept->presetGuid != saved.presetGuid || kept->data.models.size() != saved.data.models.size())
        return edit.Fail("the session did not keep the configuration");
    edit.Out() << u"saved \"" << zvcore::UTF8to16(name) << u"\" " << saved.presetGuid.AsString() << u" mode="
               << zvcore::UTF8to16(mode) << u" sections=" << saved.data.models.size() << zvcore::endl;
    return true;
}

bool PanelConfigs(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    Configurations configurations;
    // The handler is wanted here just for its check that the panel serves this session; the list
    // itself comes from the session property.
    if (!HandlerOf(edit) || !ReadConfigurations(edit, configurations))
        return false;
    for (const Configuration& configuration : configurations) {
        edit.Out() << u"configuration \"" << zvcore::UTF8to16(configuration.name) << u"\" "
                   << configuration.presetGuid.AsString() << u" mode=" << zvcore::UTF8to16(configuration.data.modeID)
                   << zvcore::endl;
        // One indented row per section, with settings as name=value in normalised form, such as "
        // Gain=0.5".
        for (const auto& [section, settings] : configuration.data.models) {
            edit.Out() << u"  " << zvcore::UTF8to16(section);
            std::vector<std::string> names;
            settings.GetPropertyNames(names);
            for (const std::string& setting : names) {
                float value = 0.0f;
                if (!SettingValue(settings, setting, value))
                    continue;
                char number[32];
                std::snprintf(number, sizeof number, "%.6g", value);
                edit.Out() << u" " << zvcore::UTF8to16(setting) << u"=" << zvcore::UTF8to16(number);
            }
            edit.Out() << zvcore::endl;
        }
    }
    return true;
}

// Every action is gathered before any runs, so an unknown configuration, a bad clip word or a
// section that cannot be made ends the line with the clips unchanged.
bool PanelApply(SessionEdit& edit, const Words& words)
{
    if (words.size() < 3)
        return edit.Usage();
    const std::string& name = words[1];
    const boost::intrusive_ptr<tw::SessionHandler> handler = HandlerOf(edit);
    Configurations configurations;
    if (!handler || !ReadConfigurations(edit, configurations))
        return false;
    const Configuration* configuration = FindConfiguration(configurations, name);
    if (!configuration)
        return edit.Fail("no configuration \"" + name + "\" in the session (panel-configs lists them)");
    const std::string& mode = configuration->data.modeID;
    tonewise::ClipType type = tonewise::kClipType_NotSet;
    // The type is not used afterwards. The lookup tests that the panel knows the stored mode
    // before clips are asked to take it.
    if (!tonewise::ModeDescriptorCache::Get().GetClipTypeFromAdjustmentsMode(mode, type))
        return edit.Fail("configuration \"" + name + "\" is of a mode the panel does not know: " + mode);

    std::vector<SessionEdit::ClipPtr> clips;
    for (size_t i = 2; i < words.size(); ++i) {
        const std::vector<SessionEdit::ClipPtr> named = ClipsNamed(edit, words[i]);
        if (named.empty())
            return false;
        for (const SessionEdit::ClipPtr& clip : named) {
            if (!dynamic_cast<hbe::AudioClip*>(clip.get()))
                return edit.Fail(edit.NameOfClip(clip) + " is not an audio clip");
            // A clip named twice, as in "1:1 selected" with 1:1 selected, is taken once, at its
            // first place. Otherwise it would have two clip models and be counted twice in the
            // closing line.
            if (std::find(clips.begin(), clips.end(), clip) == clips.end())
                clips.push_back(clip);
        }
    }
    tonewise::ClipModelList models;
    for (const SessionEdit::ClipPtr& clip : clips)
        models.push_back(new tw::MixTypeClipModel(clip));

    // The clips take the configuration's mode, then each section's settings in parameter order:
    // one history entry, whose undo gives every clip its own mode and values back.
    const zvcore::UTF16String entry = u"Apply Panel Configuration";
    boost::intrusive_ptr<zvundo::MultiAction> all = new zvundo::MultiAction(entry);
    all->SetActionType(tonewise::kActionType_SetSectionModelParam);
    // The mode change goes in ahead of the values because the sections below are made for the
    // configuration's mode, not for the modes the clips have now.
    all->AddAction(tonewise::CreateSetAdjustmentsModeAction(models, mode, entry));
    for (const auto& [section, settings] : configuration->data.models) {
        ModelPtr model;
        if (!tonewise::factory::CreateSectionModel(section, mode, handler, models, false, model) || !model)
            return edit.Fail("the sound panel has no " + section + " for these clips");
        // Going through the model's parameters, not the stored names, ignores settings that the
        // section does not have and leaves parameters without a stored setting unwritten.
        for (int id = 0; id < model->GetNumParams(); ++id) {
            float value = 0.0f;
            // Stored values are brought into the normalised range before they are written: 1.2
            // becomes 1 and -0.1 becomes 0.
            if (SettingValue(settings, model->GetParamDefinition(id).GetName(), value))
                all->AddAction(tonewise::CreateSetModelParamAction(model, id, std::clamp(value, 0.0f, 1.0f), entry));
        }
    }
    // The name passed here completes the refusal message, which reads: configuration "Vox": a
    // section refused, followed by what the exception names.
    if (!ExecutePanelAction(edit, all, "configuration \"" + name + "\": a section"))
        return false;
    Settle();
    edit.Out() << u"applied \"" << zvcore::UTF8to16(name) << u"\" to " << clips.size() << u" clips" << zvcore::endl;
    return true;
}

} // namespace hvhost
