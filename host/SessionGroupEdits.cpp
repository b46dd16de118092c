#include "SessionGroupEdits.h"

#include "Multitrack/ClipGroup.h"
#include "Multitrack/MultitrackDocument.h"
#include "Multitrack/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"

namespace hvhost {

namespace {

/// Runs the command and fails when it left no new entry, saying why.
bool PostedEntry(SessionEdit& edit, const std::function<void()>& command, const std::string& why)
{
    const auto undoer = edit.Session()->GetUndoer();
    const auto before = undoer ? undoer->CouldUndoAction() : nullptr;
    command();
    if (!undoer || undoer->CouldUndoAction() == before)
        return edit.Fail(why);
    return true;
}

} // namespace

bool GroupClips(SessionEdit& edit, const Words& words)
{
    if (words.size() > 1) {
        std::vector<SessionEdit::ClipPtr> clips;
        for (size_t i = 1; i < words.size(); ++i) {
            const SessionEdit::ClipPtr clip = edit.ClipNamed(words[i]);
            if (!clip)
                return false;
            clips.push_back(clip);
        }
        edit.Session()->GetClipSelectionManager()->ReplaceSelection(clips, true);
    }
    return PostedEntry(edit, [&] { edit.Session()->GroupSelectedClips(); },
                       "grouping needs two or more selected clips");
}

bool UngroupClips(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    return PostedEntry(edit, [&] { edit.Session()->UngroupSelectedClips(); }, "no selected clip is in a group");
}

bool UngroupFocusClip(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    return PostedEntry(edit, [&] { edit.Session()->RemoveFocusClipFromGroup(); },
                       "the first selected clip is in no group");
}

} // namespace hvhost
