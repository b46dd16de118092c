#include "SessionTonewiseEdits.h"

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Tonewise/ActionExecutor.h"
#include "Tonewise/MixTypeClipModel.h"
#include "Tonewise/MixTypeUtils.h"
#include "hbe/Clip.h"
#include "tonewise/Actions.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/Tonewise.h"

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
        if (!tonewise::ModeDescriptorCache::Get().GetClipTypeFromAdjustmentsMode(mode, type))
            return edit.Fail("no such mode: " + mode + " (tonewise.modes lists them)");
        const tonewise::ClipModelList models{new tw::MixTypeClipModel(clip)};
        boost::intrusive_ptr<tonewise::ActionExecutor> executor = tonewise::GetActionExecutor();
        if (!executor)
            executor = new tw::ActionExecutor();
        if (!executor->ExecuteAction(tonewise::CreateSetAdjustmentsModeAction(
                models, mode, u"Set Mix Type")))
            return edit.Fail("the session's history did not take the change");
    }
    edit.Out() << zvcore::UTF8to16(words[1]) << u" mode=" << zvcore::UTF8to16(tw::MixTypeUtils::GetAdjustmentsMode(clip))
               << u" type=" << int(tw::MixTypeUtils::GetClipType(clip)) << u" preset="
               << tw::MixTypeUtils::GetUserPresetGuid(clip).AsString() << zvcore::endl;
    return true;
}

bool MixTypeSelect(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2)
        return edit.Usage();
    int type = -1;
    for (int t = 0; t < tonewise::kClipTypeCount; ++t)
        if (words[1] == std::to_string(t) ||
            zvcore::UTF8to16(words[1]) == tw::MixTypeUtils::GetClipTypeDisplayName(tonewise::ClipType(t)))
            type = t;
    if (type < 0)
        return edit.Fail("no such mix type: " + words[1] + " (0 to 6, or its name)");
    tw::MixTypeUtils::SelectAllClipsOfType(tonewise::ClipType(type), edit.Session());
    edit.Out() << u"selected " << edit.Session()->GetClipSelectionManager()->GetSelection().size() << u" clips"
               << zvcore::endl;
    return true;
}

} // namespace hvhost
