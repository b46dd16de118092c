/*
 * Each verb turns its words into clips and flags, then hands one call on the session to
 * edit.Posted, whose result it returns. Words are resolved before anything is posted, so a clip
 * name that is not found ends the verb with the session untouched.
 */
#include "SessionSplitEdits.h"

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/Clip.h"
#include "hbe/Track.h"

namespace hvhost {

bool SplitClips(SessionEdit& edit, const Words& words)
{
    if (words.size() > 2 || (words.size() == 2 && words[1] != "all"))
        return edit.Usage();
    const bool all = words.size() == 2;
    return edit.Posted("split", [&] { edit.Session()->SplitClips(all); });
}

bool RazorClips(SessionEdit& edit, const Words& words)
{
    int64_t time = 0;
    if (words.size() < 2 || !edit.Time(words[1], time) || time < 0)
        return edit.Usage();
    // `select` counts only as the last word after the time, and the loop then stops one word
    // earlier. For `razor TIME 1:2 select` there are four words, so the loop visits index 2 alone.
    const bool select = words.size() > 2 && words.back() == "select";
    std::vector<SessionEdit::ClipPtr> clips;
    for (size_t i = 2; i < words.size() - (select ? 1 : 0); ++i) {
        const SessionEdit::ClipPtr clip = edit.ClipNamed(words[i]);
        if (!clip)
            return false;
        clips.push_back(clip);
    }
    return edit.Posted("razor", [&] { edit.Session()->RazorClips(clips, time, select); });
}

bool RemoveClips(SessionEdit& edit, const Words& words)
{
    std::vector<SessionEdit::ClipPtr> clips;
    for (size_t i = 1; i < words.size(); ++i) {
        const SessionEdit::ClipPtr clip = edit.ClipNamed(words[i]);
        if (!clip)
            return false;
        clips.push_back(clip);
    }
    if (clips.empty() && !edit.Session()->AreAnyClipsSelected())
        return edit.Fail("no clip is named or selected");
    // An empty list stands for the selection, which the test above has shown not to be empty.
    return edit.Posted("remove", [&] {
        if (clips.empty())
            edit.Session()->RemoveSelectedClips();
        else
            edit.Session()->RemoveClips(clips, false);
    });
}

} // namespace hvhost
