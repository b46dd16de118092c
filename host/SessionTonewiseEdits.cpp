/*
 * Drives the sound panel's models from a command line, without the panel itself. A clip's mode is
 * set by an action run through an action executor, and printed back from the clip. A panel control
 * is found by looking through the sections of the clip's mode for the one that drives the wanted
 * effect; a control object is then built from that definition and switched or set. The effect's
 * identity is kept as a clip property under the section and control keys, which ties one command
 * to the next.
 */
#include "SessionTonewiseEdits.h"

#include <cstdio>

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Tonewise/ActionExecutor.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/MixTypeUtils.h"
#include "Tonewise/SectionModelHelpers.h"
#include "Tonewise/ClipProperties.h"
#include "Tonewise/SimplifiedComponentControl.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioHvCompRack.h"
#include "hbe/Clip.h"
#include "tonewise/Actions.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/Tonewise.h"
#include "zvaudiofilterhost/AudioFilter.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"

namespace hvhost {

namespace tw = app::Tonewise;

bool MixType(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2 && words.size() != 3)
        return edit.Usage();
    const SessionEdit::ClipPtr clip = edit.ClipNamed(words[1]);
    if (!clip)
        return false;
    if (!dynamic_cast<hbe::AudioClip*>(clip.get()))
        return edit.Fail(words[1] + " is not an audio clip");
    if (words.size() == 3) {
        const std::string& mode = words[2];
        tonewise::ClipType type = tonewise::kClipType_NotSet;
        // The cache both checks the mode's name and gives its clip type. Only the check matters
        // here, since the action below is made from the name.
        if (!tonewise::ModeDescriptorCache::Get().GetClipTypeFromAdjustmentsMode(mode, type))
            return edit.Fail("no such mode: " + mode + " (tonewise.modes lists them)");
        const tonewise::ClipModelList models{new tw::MixTypeClipModel(clip)};
        // The executor already registered is used when there is one. Otherwise a local one is made
        // for this call, so the verb also works when none has been set up.
        boost::intrusive_ptr<tonewise::ActionExecutor> executor = tonewise::GetActionExecutor();
        if (!executor)
            executor = new tw::ActionExecutor();
        if (!executor->ExecuteAction(tonewise::CreateSetAdjustmentsModeAction(
                models, mode, u"Set Mix Type")))
            return edit.Fail("the session's history did not take the change");
    }
    // All three values are read from the clip after the change, so the same line serves for asking
    // and for setting.
    edit.Out() << zvcore::UTF8to16(words[1]) << u" mode=" << zvcore::UTF8to16(tw::MixTypeUtils::GetAdjustmentsMode(clip))
               << u" type=" << int(tw::MixTypeUtils::GetClipType(clip)) << u" preset="
               << tw::MixTypeUtils::GetUserPresetGuid(clip).AsString() << zvcore::endl;
    return true;
}

bool MixTypeSelect(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2)
        return edit.Usage();
    // -1 stands for no match, since the types count from 0. A number must be written just as
    // to_string gives it: `2` matches, `02` does not. A name must equal the display name exactly,
    // including case.
    int type = -1;
    for (int t = 0; t < tonewise::kClipTypeCount; ++t)
        if (words[1] == std::to_string(t) ||
            zvcore::UTF8to16(words[1]) == tw::MixTypeUtils::GetClipTypeDisplayName(tonewise::ClipType(t)))
            type = t;
    if (type < 0)
        return edit.Fail("no such mix type: " + words[1] + " (0 to 6, or its name)");
    tw::MixTypeUtils::SelectAllClipsOfType(tonewise::ClipType(type), edit.Session());
    // The count is the size of the whole clip selection after the call.
    edit.Out() << u"selected " << edit.Session()->GetClipSelectionManager()->GetSelection().size() << u" clips"
               << zvcore::endl;
    return true;
}

namespace {

/// The first control definition driving `componentID` in the sections of `descriptor`, with its
/// section key; false when none does.
bool FindControlDefinition(const tonewise::AdjustmentsModeDescriptor& descriptor, const zvcore::UTF16String& componentID,
                           tonewise::ControlDefinition& control, std::string& sectionKey)
{
    // Sections are tried in the descriptor's order and the first match wins. The two results are
    // written only on success, and they belong together: the section key and the control's key
    // form the path of the clip property.
    for (const std::string& model : descriptor.GetSections()) {
        zvcore::proplist::PropList configuration;
        tonewise::SectionDefinition section;
        // A section whose configuration is missing, or from which no definition can be made, is
        // passed over so that later sections still get their turn.
        if (!descriptor.GetModelConfiguration(model, configuration) ||
            !tonewise::factory::CreateSectionModelDefinition(model, configuration, section))
            continue;
        for (const tonewise::ControlDefinition& c : section.GetControlDefinitions())
            if (c.GetComponentID() == componentID) {
                control = c;
                sectionKey = section.GetSectionKey();
                return true;
            }
    }
    return false;
}

void PrintClipRack(SessionEdit& edit, const boost::intrusive_ptr<hbe::AudioClip>& clip)
{
    const boost::intrusive_ptr<hbe::AudioHvCompRack> rack = clip->GetAudioHvCompRack();
    bool any = false;
    // A null rack ends the loop at once and prints as empty. A slot counts only when its component
    // has a filter, and slots are numbered from 0.
    for (unsigned slot = 0; rack && slot < hbe::AudioHvCompRack::kSlotCount; ++slot)
        if (const auto component = rack->GetSlotHvComp(slot); component && component->GetAudioFilter()) {
            edit.Out() << u"  slot " << slot << u" " << component->GetAudioFilter()->GetID()
                       << (rack->IsSlotPowered(slot) ? u" on" : u" off") << zvcore::endl;
            any = true;
        }
    if (!any)
        edit.Out() << u"  rack empty" << zvcore::endl;
}

} // namespace

bool PanelControl(SessionEdit& edit, const Words& words)
{
    if (words.size() < 4 || words.size() > 5)
        return edit.Usage();
    const SessionEdit::ClipPtr named = edit.ClipNamed(words[1]);
    if (!named)
        return false;
    const boost::intrusive_ptr<hbe::AudioClip> clip = boost::dynamic_pointer_cast<hbe::AudioClip>(named);
    if (!clip)
        return edit.Fail(words[1] + " is not an audio clip");
    // The effect must be known to the filter host before the mode is searched. This tells an
    // unknown effect apart from a known one that no control of the mode drives, and each has its
    // own message.
    const zvcore::UTF16String id = zvcore::UTF8to16(words[2]);
    if (!zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance().FindDescriptor(id))
        return edit.Fail("no effect \"" + words[2] + "\"");

    const tonewise::ModeDescriptorCache& modes = tonewise::ModeDescriptorCache::Get();
    // A clip whose mode has no descriptor falls back to the first one in the cache. The pointer
    // stays null only when the cache is empty, and the search below is then skipped.
    const tonewise::AdjustmentsModeDescriptor* mode = modes.FindDescriptor(tw::MixTypeUtils::GetAdjustmentsMode(named));
    if (!mode && !modes.GetDescriptors().empty())
        mode = &modes.GetDescriptors().front();
    tonewise::ControlDefinition definition;
    std::string sectionKey;
    if (!mode || !FindControlDefinition(*mode, id, definition, sectionKey))
        return edit.Fail("no panel control of the clip's mode drives " + words[2]);

    // The path is built from the same two keys as the read in the constructor call below. The two
    // must stay in step, or the identity written by one command would not be found by the next.
    const std::string uuidPath = tw::MakeComponentUuidPath(sectionKey, definition.GetControlKey());
    boost::intrusive_ptr<tw::SimplifiedComponentControl> control = new tw::SimplifiedComponentControl(
        id, clip, tw::ReadComponentUuidProperty(named, sectionKey, definition.GetControlKey()),
        definition.GetEnableParamID());
    // The parameter mappings have to be in place before a value is set, because a section value
    // reaches the effect's parameters through them.
    control->SetCPUIntensive(definition.GetCPUIntensive());
    for (const auto& [param, mappings] : definition.GetParameterMap())
        control->SetParameterMappings(param, mappings);

    const std::string& what = words[3];
    // Stays -1 for `on` and `off`, so the reading back at the end happens for `set` alone.
    int param = -1;
    if (what == "on" || what == "off") {
        if (words.size() == 5 && words[4] != "remove")
            return edit.Usage();
        // The second argument is true only with a fifth word, which the check above has limited to
        // `remove`.
        control->SetEnabled(what == "on", words.size() == 5);
    } else if (what == "set" && words.size() == 5) {
        const size_t eq = words[4].find('=');
        double value = 0.0, index = 0.0;
        // `3=0.5` gives index 3 and value 0.5. `3.5=1` is refused, since 3.5 cut to an int is 3
        // and no longer equal. The range is tested before the cast, so a number such as 1e12 is
        // turned away before it is converted.
        if (eq == std::string::npos || !ParseNumber(words[4].substr(0, eq), index) || index < 0 || index > 1000 ||
            index != double(int(index)) || !ParseNumber(words[4].substr(eq + 1), value))
            return edit.Usage();
        param = int(index);
        // The index must be a key of the control's mapping table; being in range is not enough.
        if (!definition.GetParameterMap().count(param))
            return edit.Fail("the control of " + words[2] + " maps no parameter " + std::to_string(param));
        control->SetParamNormalized(param, float(value));
    } else {
        return edit.Usage();
    }
    // The section keeps its effect's identity in the clip, so that the next line finds it again.
    const zvcore::utility::Guid guid = control->GetComponentGuid();
    if (!guid.IsNil() && guid != tw::ReadComponentUuidProperty(named, sectionKey, definition.GetControlKey()))
        tw::SetClipProperty(named, uuidPath, guid.AsStdString());
    PrintClipRack(edit, clip);
    if (param >= 0) {
        // Starts at -1, so a read that leaves it alone shows as -1.0000 beside its code.
        float read = -1.0f;
        const int code = control->GetParamNormalized(param, read);
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", double(read));
        edit.Out() << u"  param " << param << u" " << zvcore::UTF8to16(text) << u" code " << code << zvcore::endl;
    }
    return true;
}

} // namespace hvhost
