/*
 * Changes which clips are selected, and applies switches, names and hues to clips. The selecting
 * verbs call the session and then print the resulting selection, so a script sees the effect at
 * once. The verbs that change clips go through edit.Posted instead, after checking that there is
 * something to change. Clips are named T:C, row and place counted from 1.
 */
#include "SessionSelectEdits.h"

#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/Clip.h"
#include "hbe/Track.h"

namespace hvhost {

namespace {

/// Prints the selected clips, focus first, by their T:C names.
void PrintSelection(SessionEdit& edit)
{
    const auto selection = edit.Session()->GetClipSelectionManager();
    edit.Out() << u"  selected";
    const std::vector<SessionEdit::TrackPtr> rows = edit.Rows();
    for (const SessionEdit::ClipPtr& clip : selection->GetSelection()) {
        // A clip found in no row keeps this name, as the rows searched below do not list it.
        std::u16string name = u"video";
        for (size_t row = 0; row < rows.size(); ++row) {
            const std::vector<SessionEdit::ClipPtr> clips = SessionEdit::ClipsOf(rows[row]);
            // Both indexes start at 0 and the names at 1: the first clip of the second row prints
            // as 2:1. The rows are searched for each selected clip, because a clip is matched by
            // pointer and not asked for its place.
            for (size_t index = 0; index < clips.size(); ++index)
                if (clips[index] == clip)
                    name = zvcore::UTF8to16(std::to_string(row + 1) + ":" + std::to_string(index + 1));
        }
        edit.Out() << u" " << name;
    }
    edit.Out() << zvcore::endl;
}

/// The one optional word of a selection verb: the first choice when it is missing.
bool Choice(SessionEdit& edit, const Words& words, const char* first, const char* second, bool& isSecond)
{
    // A missing word is accepted and leaves isSecond false, which is the first choice; more than
    // one word, or an unknown one, is a usage error.
    if (words.size() > 2 || (words.size() == 2 && words[1] != first && words[1] != second))
        return edit.Usage();
    isSecond = words.size() == 2 && words[1] == second;
    return true;
}

} // namespace

bool SelectAllClips(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    edit.Session()->SelectAll();
    PrintSelection(edit);
    return true;
}

bool SelectTrackClips(SessionEdit& edit, const Words& words)
{
    bool from = false;
    if (!Choice(edit, words, "all", "from", from))
        return false;
    // The session's flag has the opposite sense to the verb's second choice: "all" or no word
    // passes true, "from" passes false.
    edit.Session()->SelectClipsInSelectedTrack(!from);
    PrintSelection(edit);
    return true;
}

bool SelectSessionClips(SessionEdit& edit, const Words& words)
{
    bool before = false;
    if (!Choice(edit, words, "from", "before", before))
        return false;
    // Here the flag goes through unchanged: "before" passes true, "from" or no word passes false.
    edit.Session()->SelectClipsInSession(before);
    PrintSelection(edit);
    return true;
}

bool SelectNextClip(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    edit.Session()->SelectNextClipInSelectedTrack();
    PrintSelection(edit);
    return true;
}

bool ToggleTrackClips(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2)
        return edit.Usage();
    const SessionEdit::TrackPtr track = edit.TrackOfRow(words[1]);
    // TrackOfRow has found no such row; the verb ends before the selection is touched.
    if (!track)
        return false;
    edit.Session()->SelectOrDeselectClipsInTrack(track, false);
    PrintSelection(edit);
    return true;
}

bool SwitchClips(SessionEdit& edit, const Words& words)
{
    if (words.size() != 2 || (words[1] != "on" && words[1] != "off"))
        return edit.Usage();
    const bool on = words[1] == "on";
    const auto& session = edit.Session();
    if (!session->AreAnyClipsSelected())
        return edit.Fail("no clip is selected");
    // One body serves several verbs and the verb's own word picks the call. Words other than
    // "lock" and "loop-clips" end in muting, so a new verb sent here needs a branch of its own.
    return edit.Posted(words[0], [&] {
        if (words[0] == "lock")
            session->LockClipsInTime(on);
        else if (words[0] == "loop-clips")
            session->LoopClips(on);
        else
            session->MuteClips(on);
    });
}

bool RenameClip(SessionEdit& edit, const Words& words)
{
    if (words.size() < 3)
        return edit.Usage();
    const SessionEdit::ClipPtr clip = edit.ClipNamed(words[1]);
    if (!clip)
        return false;
    // The line was split into words, so a name with spaces is joined again: "Lead", "Vox", "2"
    // becomes "Lead Vox 2", with single spaces.
    std::string name = words[2];
    for (size_t i = 3; i < words.size(); ++i)
        name += " " + words[i];
    const zvcore::UTF16String text = zvcore::UTF8to16(name);
    // Refusing an unchanged name keeps a rename that does nothing from being posted.
    if (clip->GetName() == text)
        return edit.Fail("the clip is named so already");
    return edit.Posted("rename", [&] { edit.Session()->ChangeClipName(clip, text); });
}

bool SetClipsHue(SessionEdit& edit, const Words& words)
{
    double hue = 0.0;
    if (words.size() != 2 || !ParseNumber(words[1], hue))
        return edit.Usage();
    // Both ends are allowed, so 0 and 360 pass and 360.5 fails.
    if (hue < 0.0 || hue > 360.0)
        return edit.Fail("a hue is 0 to 360 degrees");
    const auto& session = edit.Session();
    if (!session->AreAnyClipsSelected())
        return edit.Fail("no clip is selected");
    return edit.Posted("clip-hue", [&] {
        // The selection is read inside the edit, so the hue goes to the clips selected at that
        // moment.
        session->ChangeClipsHue(session->GetClipSelectionManager()->GetSelection(), hue);
    });
}

bool DismissClipWarnings(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    // Called directly and not through edit.Posted, and it succeeds whether or not there were
    // warnings to dismiss.
    edit.Session()->DismissAllClipWarnings();
    return true;
}

} // namespace hvhost
