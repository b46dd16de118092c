#include "SessionPanelEdits.h"

#include "CommandRunner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Tonewise/ActionExecutor.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/MixTypeUtils.h"
#include "hbe/Clip.h"
#include "tonewise/Actions.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/SectionModelInterface.h"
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
    int code = 0;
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
        clips.push_back(clip);
    }
    return clips;
}

/// The mode the section is made in: the first clip's own when it shows the section, else the first
/// of the library's modes that shows it. Empty when none does.
std::string ModeFor(const SessionEdit::ClipPtr& clip, const std::string& section)
{
    const tonewise::ConfigurationManager* manager = tonewise::ConfigurationManager::Get();
    if (!manager)
        return {};
    zvcore::proplist::PropList configuration;
    const std::string own = tw::MixTypeUtils::GetAdjustmentsMode(clip);
    if (manager->GetModelConfiguration(own, section, configuration))
        return own;
    for (const tonewise::AdjustmentsModeDescriptor& mode : tonewise::ModeDescriptorCache::Get().GetDescriptors())
        if (manager->GetModelConfiguration(mode.GetModeID(), section, configuration))
            return mode.GetModeID();
    return {};
}

/// The section model of the clips, as the panel makes it; null, having failed, when there is none.
ModelPtr MakeSection(SessionEdit& edit, const std::vector<SessionEdit::ClipPtr>& clips, const std::string& section)
{
    const std::vector<std::string>& names = tonewise::factory::GetModelNames();
    if (std::find(names.begin(), names.end(), section) == names.end()) {
        edit.Fail("no such section: " + section + " (tonewise.sections lists them)");
        return nullptr;
    }
    const std::string mode = ModeFor(clips.front(), section);
    if (mode.empty()) {
        edit.Fail("no mode of the sound panel shows " + section);
        return nullptr;
    }
    tonewise::ClipModelList models;
    for (const SessionEdit::ClipPtr& clip : clips)
        models.push_back(new tw::MixTypeClipModel(clip));
    ModelPtr model;
    if (!tonewise::factory::CreateSectionModel(section, mode, tonewise::GetSessionHandler(), models, false, model) ||
        !model) {
        edit.Fail("the sound panel has no " + section + " for these clips");
        return nullptr;
    }
    return model;
}

std::vector<Reading> ReadAll(const tonewise::SectionModelInterface& model)
{
    std::vector<Reading> readings(size_t(std::max(model.GetNumParams(), 0)));
    for (int id = 0; id < int(readings.size()); ++id) {
        Reading& r = readings[size_t(id)];
        r.code = model.GetParamNormalized(id, r.normalized);
        model.ToPhysical(id, r.normalized, r.physical);
    }
    return readings;
}

void PrintReading(SessionEdit& edit, const tonewise::SectionModelInterface& model, int id, const Reading& r)
{
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %.6g %.6g %d", r.normalized, r.physical, r.code);
    edit.Out() << id << u" " << zvcore::UTF8to16(model.GetParamDefinition(id).GetName()) << zvcore::UTF8to16(numbers)
               << zvcore::endl;
}

/// The section a line names (words 1 and 2: the clips, the section); null, said, when there is none.
ModelPtr SectionOfLine(SessionEdit& edit, const Words& words)
{
    const std::vector<SessionEdit::ClipPtr> clips = ClipsNamed(edit, words[1]);
    if (clips.empty())
        return nullptr;
    return MakeSection(edit, clips, words[2]);
}

} // namespace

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
        const size_t equals = word.find('=');
        char* idEnd = nullptr;
        char* valueEnd = nullptr;
        const long id = equals == std::string::npos ? -1 : std::strtol(word.c_str(), &idEnd, 10);
        const float value = equals == std::string::npos ? 0.0f : std::strtof(word.c_str() + equals + 1, &valueEnd);
        if (equals == std::string::npos || equals == 0 || idEnd != word.c_str() + equals || !valueEnd ||
            *valueEnd != '\0' || equals + 1 == word.size())
            return edit.Fail("expected ID=VALUE, not " + word);
        if (id < 0 || id >= model->GetNumParams())
            return edit.Fail("no parameter " + word.substr(0, equals) + " in " + words[2] + " (0 to " +
                             std::to_string(model->GetNumParams() - 1) + ")");
        if (!(value >= 0.0f && value <= 1.0f))
            return edit.Fail("a normalised value lies from 0 to 1, not " + word.substr(equals + 1));
        writes.emplace_back(int(id), value);
    }
    const std::vector<Reading> before = ReadAll(*model);
    const zvcore::UTF16String name = u"Sound Panel";
    boost::intrusive_ptr<zvundo::Action> action;
    if (writes.size() == 1) {
        action = tonewise::CreateSetModelParamAction(model, writes[0].first, writes[0].second, name);
    } else {
        boost::intrusive_ptr<zvundo::MultiAction> all = new zvundo::MultiAction(name);
        all->SetActionType(tonewise::kActionType_SetSectionModelParam);
        for (const auto& [id, value] : writes)
            all->AddAction(tonewise::CreateSetModelParamAction(model, id, value, name));
        action = all;
    }
    boost::intrusive_ptr<tonewise::ActionExecutor> executor = tonewise::GetActionExecutor();
    if (!executor)
        executor = new tw::ActionExecutor();
    try {
        if (!executor->ExecuteAction(action))
            return edit.Fail("the session's history did not take the change");
    } catch (const tonewise::ParamWriteRefused& refused) {
        // The writes before the refused one are put back, and the history took no entry.
        return edit.Fail(words[2] + " refused " + refused.what());
    }
    // What the writes started (measurements, renders) ends before the change is read back.
    Settle();
    const std::vector<Reading> after = ReadAll(*model);
    for (int id = 0; id < int(after.size()); ++id)
        if (id >= int(before.size()) || !(after[size_t(id)] == before[size_t(id)]))
            PrintReading(edit, *model, id, after[size_t(id)]);
    return true;
}

} // namespace hvhost
