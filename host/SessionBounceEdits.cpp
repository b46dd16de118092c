/*
 * Renders parts of the session to a file and puts the result back into it. Both verbs follow one
 * pattern: start the document's operation, stop if it is null, wait in Settle, check the outcome
 * through Completed, then look for what changed. Bounce chooses the operation by its kind word and
 * finds the result as a row that was not there before; Merge works on the clip selection, which it
 * can set first, and reads the result from that same selection.
 */
#include "SessionBounceEdits.h"

#include <algorithm>
#include <map>

#include "CommandRunner.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/AudioClipTrack.h"
#include "hbe/BounceToTrackOperation.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/afs/VirtualAudioFile.h"

namespace hvhost {

namespace {

/// Fails, saying why, unless the render completed.
bool Completed(SessionEdit& edit, const app::MultitrackDocument::BouncePtr& operation, const std::string& what)
{
    // Meaningful only after Settle. Any status other than completed is a failure, and a reason is
    // appended only if the operation gives one.
    if (operation->GetOperationStatus() == hbe::kAsyncOperationStatus_Completed)
        return true;
    const zvcore::UTF16String why = operation->GetOperationError().GetErrorText();
    return edit.Fail("the " + what + " did not complete" + (why.empty() ? std::string() : ": " + zvcore::UTF16to8(why)));
}

} // namespace

bool Bounce(SessionEdit& edit, const Words& words)
{
    using Command = app::MultitrackDocument::BouncePtr (app::MultitrackDocument::*)();
    // The four commands share one signature, so a single call below serves them all. A kind added
    // here needs no further dispatch, but its null result gets the general message unless it is
    // given its own.
    static const std::map<std::string, Command> kinds = {
        {"track", &app::MultitrackDocument::BounceSelectedTrackToNewTrack},
        {"range", &app::MultitrackDocument::BounceToNewTrackTimeSelectionRange},
        {"clips-in-range", &app::MultitrackDocument::BounceToNewTrackSelectedClipsInRange},
        {"clips", &app::MultitrackDocument::BounceToNewTrackSelectedClipsOnly},
    };
    if (words.size() != 2)
        return edit.Usage();
    const auto kind = kinds.find(words[1]);
    if (kind == kinds.end())
        return edit.Usage();
    // The command takes no arguments: what is bounced depends on the state the session already
    // holds.
    const app::MultitrackDocument::BouncePtr bounce = (edit.Session().get()->*(kind->second))();
    if (!bounce) {
        return edit.Fail(words[1] == "track" ? "nothing to bounce: select one bus, the master or a track with clips"
                                             : "nothing to bounce, or the bounced-files folder cannot be written");
    }
    // Must be taken before Settle, since the new track is expected to appear during that wait; a
    // later snapshot would contain it and the search below would find nothing.
    const std::vector<SessionEdit::TrackPtr> before = edit.Rows();
    Settle();
    if (!Completed(edit, bounce, "bounce"))
        return false;
    edit.Out() << u"  bounced " << bounce->GetRenderedFile()->GetVirtualFilename() << u" start "
               << static_cast<long long>(bounce->GetClipStartTime()) << u" end "
               << static_cast<long long>(bounce->GetClipEndTime()) << zvcore::endl;
    // The new track is the row that was not there before the render.
    const std::vector<SessionEdit::TrackPtr> rows = edit.Rows();
    for (size_t row = 0; row < rows.size(); ++row) {
        // Rows are matched by identity, not position. With A, B before and A, B, N now, the first
        // two are skipped and N is reported as track 3.
        if (std::find(before.begin(), before.end(), rows[row]) != before.end())
            continue;
        const std::vector<SessionEdit::ClipPtr> clips = SessionEdit::ClipsOf(rows[row]);
        edit.Out() << u"  new track " << static_cast<long long>(row + 1) << u" \"" << rows[row]->GetName() << u"\"";
        if (!clips.empty())
            edit.Out() << u" clip " << edit.NameOfClip(clips.front());
        edit.Out() << zvcore::endl;
        return true;
    }
    // Reached when the render completed but no row was added.
    return edit.Fail("the bounced file did not become a track");
}

bool Merge(SessionEdit& edit, const Words& words)
{
    const auto selection = edit.Session()->GetClipSelectionManager();
    // Without clip names the verb merges what is selected already.
    if (words.size() > 1) {
        std::vector<SessionEdit::ClipPtr> clips;
        // The names are all resolved before the selection is touched, so an unknown third name
        // leaves the old selection as it was.
        for (size_t i = 1; i < words.size(); ++i) {
            const SessionEdit::ClipPtr clip = edit.ClipNamed(words[i]);
            if (!clip)
                return false;
            clips.push_back(clip);
        }
        selection->ReplaceSelection(clips, true);
    }
    // The verb follows the command's state: nothing is rendered or recorded unless it is mergeable.
    static const std::map<app::MultitrackDocument::MergeClipReturnCode, const char*> kWhy = {
        {app::MultitrackDocument::kMergeClip_TooFewClips, "select at least two clips"},
        {app::MultitrackDocument::kMergeClip_NotSameTrack, "the clips lie on different tracks"},
        {app::MultitrackDocument::kMergeClip_ClipBetween, "an unselected clip lies between the selected ones"},
        {app::MultitrackDocument::kMergeClip_Overlapping, "an unselected clip overlaps a selected one"},
        {app::MultitrackDocument::kMergeClip_DifferentAudio, "the clips are not all audio of one channel count"},
    };
    const app::MultitrackDocument::MergeClipReturnCode state = edit.Session()->CanMergeClips();
    if (state != app::MultitrackDocument::kMergeClip_Mergeable) {
        // A state that is not in the table gets the general text; the number is appended either
        // way, so it can still be told apart.
        const auto why = kWhy.find(state);
        return edit.Fail(std::string("cannot merge: ") + (why != kWhy.end() ? why->second : "the clips cannot be merged") +
                         " (can-merge " + std::to_string(int(state)) + ")");
    }
    const app::MultitrackDocument::BouncePtr merge = edit.Session()->MergeClips();
    // A mergeable state does not guarantee an operation, so null is handled here before anything
    // is waited for.
    if (!merge)
        return edit.Fail("nothing to merge: select audio clips, and the merged-files folder must be writable");
    Settle();
    if (!Completed(edit, merge, "merge"))
        return false;
    // The merge is expected to leave just the merged clip selected. Any other count, such as the
    // two original clips or none, is taken to mean that the replacement did not happen.
    const std::vector<SessionEdit::ClipPtr> merged = selection->GetSelection();
    if (merged.size() != 1)
        return edit.Fail("the merged file did not replace the clips");
    edit.Out() << u"  merged " << edit.NameOfClip(merged.front()) << u" \"" << merged.front()->GetName() << u"\" file "
               << merge->GetRenderedFile()->GetVirtualFilename() << zvcore::endl;
    return true;
}

} // namespace hvhost
