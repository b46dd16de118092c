/*
 * Checks the words and the session's state for verbs that remove, open, lift or silence time, then
 * runs the edit inside edit.Posted under the verb's name. The checks come first so that a request
 * with nothing to act on fails with its reason before an edit is tried. Most of the work is a
 * single call on the session document. Lift differs: it gathers the actions of several clips and
 * their groups into one MultiAction and posts that itself.
 */
#include "SessionRippleEdits.h"

#include "Localization/LocString.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"
#include "zvundo/MultiAction.h"

namespace hvhost {

namespace {

/// The optional last word: nothing (the selected tracks), "all" or "clips".
bool RippleMode(SessionEdit& edit, const Words& words, size_t at, bool& allTracks, bool& inClips)
{
    // Both flags false stands for the selected tracks, and at most one of them is set on return.
    allTracks = inClips = false;
    if (words.size() == at)
        return true;
    // With at = 3, as ripple-time passes it, three words mean no mode, four must end in "all" or
    // "clips", and five are refused.
    if (words.size() != at + 1 || (words[at] != "all" && words[at] != "clips"))
        return edit.Usage();
    allTracks = words[at] == "all";
    inClips = words[at] == "clips";
    return true;
}

} // namespace

bool RippleTime(SessionEdit& edit, const Words& words)
{
    int64_t start = 0, length = 0;
    bool allTracks = false, inClips = false;
    if (words.size() < 3 || !edit.Time(words[1], start) || !edit.Time(words[2], length) || start < 0 ||
        length < 0)
        return edit.Usage();
    if (!RippleMode(edit, words, 3, allTracks, inClips))
        return false;
    // A length of 0 is well formed, so it gets its own message, while a negative one was answered
    // with the usage above.
    if (length == 0)
        return edit.Fail("the length must be above 0");
    return edit.Posted("ripple-time", [&] { edit.Session()->RippleDeleteTime(start, length, allTracks, inClips); });
}

bool RippleSelection(SessionEdit& edit, const Words& words)
{
    bool allTracks = false, inClips = false;
    if (!RippleMode(edit, words, 1, allTracks, inClips))
        return false;
    if (edit.Session()->GetSelectionLength() == 0)
        return edit.Fail("there is no time selection");
    return edit.Posted("ripple-selection",
                       [&] { edit.Session()->RippleDeleteTimeSelection(allTracks, inClips); });
}

bool RippleGap(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    // Asks the session first, as the gap depends on both the play position and the track
    // selection.
    if (!edit.Session()->CanRippleDeleteGap())
        return edit.Fail("there is no gap at the play position on one selected track");
    return edit.Posted("ripple-gap", [&] { edit.Session()->RippleDeleteGap(); });
}

bool RippleClips(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    if (edit.Session()->GetClipSelectionManager()->GetSelectionCount() == 0)
        return edit.Fail("no clip is selected");
    return edit.Posted("ripple-clips", [&] { edit.Session()->RippleDeleteSelectedClips(); });
}

bool InsertTime(SessionEdit& edit, const Words& words)
{
    int64_t position = 0, length = 0;
    // Position 0 is allowed and opens time at the very start; a length below 1 is a usage error
    // here, without the separate message ripple-time has.
    if (words.size() != 3 || !edit.Time(words[1], position) || !edit.Time(words[2], length) || position < 0 ||
        length < 1)
        return edit.Usage();
    return edit.Posted("insert-time", [&] { edit.Session()->InsertTime(position, length); });
}

bool Lift(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    const auto session = edit.Session();
    if (session->GetSelectionLength() == 0)
        return edit.Fail("there is no time selection");
    // The lift of each clip is built, not posted: the lifted clips become one entry here, as a
    // cut makes of them.
    const boost::intrusive_ptr<zvundo::MultiAction> multi(
        new zvundo::MultiAction(app::GetLocString("$$$/hvhost/Session/Lift=Lift")));
    // The type marks the history entry as a removal of clips, whatever number of actions it holds.
    multi->SetActionType(app::kHistoryActionType_RemoveClips);
    app::MultitrackDocument::ClipList pieces, removed;
    // The two lists grow over the loop: pieces gathers what is to be selected afterwards, removed
    // the clips taken out. A clip for which no action comes back adds nothing to the entry.
    for (const SessionEdit::ClipPtr& clip : session->GetClipSelectionManager()->GetSelection())
        if (const auto action = session->LiftSelection(clip, pieces, removed))
            multi->AddAction(action);
    // Checked before the group actions are added, so an entry is never posted for a lift that
    // touches no clip.
    if (multi->empty())
        return edit.Fail("the time selection reaches into no selected clip");
    std::vector<boost::intrusive_ptr<zvundo::Action>> groups;
    std::vector<app::MultitrackDocument::GroupPtr> dissolved;
    // Removed clips must leave their groups in the same entry, so that one undo brings back clips
    // and groups together.
    session->GatherRemoveClipsFromGroupsActions(removed, groups, dissolved);
    for (const auto& action : groups)
        multi->AddAction(action);
    return edit.Posted("lift", [&] {
        // The order matters: the before state is taken while the old selection still stands,
        // removed clips are deselected before the action takes them out, and the after state is
        // taken once the pieces are selected. Undo and redo can then restore the selection that
        // belongs to each side.
        multi->SetBeforeRestorer(new app::MultitrackDocumentStateRestorer(session));
        session->GetClipSelectionManager()->DeselectItems(removed);
        session->GetUndoer()->PostAction(multi);
        session->GetClipSelectionManager()->ReplaceSelection(pieces, true);
        multi->SetAfterRestorer(new app::MultitrackDocumentStateRestorer(session));
    });
}

bool Silence(SessionEdit& edit, const Words& words)
{
    if (words.size() > 2 || (words.size() == 2 && words[1] != "selected"))
        return edit.Usage();
    if (edit.Session()->GetSelectionLength() == 0)
        return edit.Fail("there is no time selection");
    // The flag is true exactly when the word "selected" was given; without it the call is not
    // limited to the selected clips.
    return edit.Posted("silence", [&] { edit.Session()->SilenceTimeSelection(words.size() == 2); });
}

} // namespace hvhost
