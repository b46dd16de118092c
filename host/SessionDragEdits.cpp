/*
 * Replays the editor's pointer gestures on clips as single steps and runs the fade and slip
 * commands. A drag, trim or handle move follows one path: select the named clips, let a Begin call
 * fill the moving and staying records, let a Continue call apply the shift to the moving ones,
 * print them, then commit both lists. The order matters because each call works on the records the
 * one before left. Each commit or command is judged by whether a new undo entry appears on top of
 * the history.
 */
#include "SessionDragEdits.h"

#include <functional>
#include <map>
#include <string>

#include "DocumentUtils/UniqueClipHelper.h"
#include "Multitrack/Clips/ClipCopyType.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"
#include "hbe/ClipMove.h"
#include "hbe/MultitrackSequence.h"

namespace hvhost {

namespace {

using app::MultitrackDocument;
using ClipMoveList = MultitrackDocument::ClipMoveList;

/// The drag's records, one line each: where the clip goes and with which fades.
void PrintRecords(SessionEdit& edit, const ClipMoveList& moving)
{
    // Rows are numbered from 1 as the other verbs number them; a target track that is not among
    // them keeps the word "video". The callers print before they commit, so these lines appear
    // even when the commit then fails.
    const std::vector<SessionEdit::TrackPtr> rows = edit.Rows();
    for (const auto& move : moving) {
        std::string row = "video";
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] == move->newTrack)
                row = std::to_string(i + 1);
        edit.Out() << u"  record row " << zvcore::UTF8to16(row) << u" start "
                   << static_cast<long long>(move->newStartTime) << u" end " << static_cast<long long>(move->newEndTime)
                   << u" in " << static_cast<long long>(move->newContentInPoint) << u" fade-in "
                   << static_cast<long long>(move->newFadeIn.beginOffset) << u".."
                   << static_cast<long long>(move->newFadeIn.endOffset) << u" fade-out "
                   << static_cast<long long>(move->newFadeOut.beginOffset) << u".."
                   << static_cast<long long>(move->newFadeOut.endOffset) << zvcore::endl;
    }
}

// Resolves every name before touching the selection, so one bad name leaves the selection as it
// was. The Begin calls are given no clips of their own and depend on the selection made here. A
// later failure does not put the old selection back.
bool SelectNamed(SessionEdit& edit, const std::vector<std::string>& names, std::vector<SessionEdit::ClipPtr>& clips)
{
    for (const std::string& name : names) {
        const SessionEdit::ClipPtr clip = edit.ClipNamed(name);
        if (!clip)
            return false;
        clips.push_back(clip);
    }
    edit.Session()->GetClipSelectionManager()->ReplaceSelection(clips, true);
    return true;
}

/// Runs the command and fails when it left no new entry, saying why.
bool PostedEntry(SessionEdit& edit, const std::function<void()>& command, const std::string& why)
{
    // Compares the entry on top of the undo history before and after the command. Without an
    // undoer the command still runs, but the result is a failure.
    const auto undoer = edit.Session()->GetUndoer();
    const auto before = undoer ? undoer->CouldUndoAction() : nullptr;
    command();
    if (!undoer || undoer->CouldUndoAction() == before)
        return edit.Fail(why);
    return true;
}

// A missing option counts as success and leaves value at the caller's default; only a present one
// that does not parse fails.
bool IntegerOption(const std::map<std::string, std::string>& options, const std::string& key, int64_t& value)
{
    const auto found = options.find(key);
    return found == options.end() || ParseInteger(found->second, value);
}

} // namespace

bool DragClips(SessionEdit& edit, const Words& words)
{
    // The clips, then the shift, then the options.
    size_t shiftAt = 1;
    // A word with a colon counts as a clip, and the first without one is the shift. In "drag 1:2
    // 1:3 4800 rows=1" the loop stops at index 3, clips are words 1 to 2 and options start at 4.
    // Stopping at index 1 means no clip was named.
    while (shiftAt < words.size() && words[shiftAt].find(':') != std::string::npos)
        ++shiftAt;
    int64_t shift = 0;
    std::map<std::string, std::string> options;
    if (shiftAt == 1 || shiftAt >= words.size() || !edit.Time(words[shiftAt], shift))
        return edit.Usage();
    if (!edit.Options(words, shiftAt + 1, {"rows", "copy"}, options))
        return false;
    int64_t rows = 0, copy = 0;
    // The copy type is checked only when given, so without the option 0 goes on as the plain move.
    // The bound on rows keeps the later cast to int exact.
    if (!IntegerOption(options, "rows", rows) || !IntegerOption(options, "copy", copy) ||
        (options.count("copy") && !app::IsCopyingClipCopyType(int32_t(copy))) || rows < -100000 || rows > 100000)
        return edit.Usage();
    std::vector<SessionEdit::ClipPtr> clips;
    if (!SelectNamed(edit, {words.begin() + 1, words.begin() + long(shiftAt)}, clips))
        return false;

    const auto& session = edit.Session();
    ClipMoveList moving;
    MultitrackDocument::TrackClipMoves staying;
    MultitrackDocument::GroupMap groups;
    // Sorts the selected clips into moving and staying records and fills the map of groups, whose
    // keys are handed on to the commit below.
    session->BeginClipMove(moving, staying, int32_t(copy), false, groups);
    int64_t timeDelta = shift;
    int trackDelta = int(rows);
    // Both deltas are passed as variables. On failure an empty moving list tells that nothing
    // could be dragged; otherwise the target row is to blame.
    if (!session->ContinueClipMove(timeDelta, trackDelta, moving))
        return edit.Fail(moving.empty() ? "no clip can move" : "no track at the target row");
    // Runs after the move, so the fades are worked out from the new positions, and before
    // printing, so the records show the fades that will be committed.
    session->UpdateFades(moving, staying);
    PrintRecords(edit, moving);
    std::vector<MultitrackDocument::GroupPtr> newGroups;
    for (const auto& [group, source] : groups)
        newGroups.push_back(group);
    // Unique copies play copies of the audio they were copied from, written to new files.
    const bool posted =
        copy == app::kClipCopyType_CopyUnique
            ? PostedEntry(
                  edit,
                  [&] {
                      // Takes the place of MoveClips for unique copies: the helper gets the same
                      // records and groups and must itself leave the new undo entry that
                      // PostedEntry looks for.
                      const boost::intrusive_ptr<app::UniqueClipHelper> helper(new app::UniqueClipHelper(session));
                      helper->CopyUnique(moving, staying, newGroups);
                  },
                  "the copies could not be made unique (a source not open as a waveform document, or the "
                  "bounced-files folder cannot be written) or placed there")
            : PostedEntry(edit, [&] { session->MoveClips(moving, staying, newGroups, int32_t(copy)); },
                          "the clips could not be placed there");
    // PostedEntry has reported the reason already. The duration check below is for a committed
    // drag only, so a refused one cannot lengthen the session.
    if (!posted)
        return false;
    // As the view does on a drop: a clip dragged past the end lengthens the session.
    session->CheckSessionDuration(session->GetMultitrackSequence(), moving);
    return true;
}

bool TrimClip(SessionEdit& edit, const Words& words)
{
    // The shift may be negative; for either edge a positive value means later in time.
    int64_t delta = 0;
    if (words.size() != 3 || !edit.Time(words[2], delta))
        return edit.Usage();
    std::vector<SessionEdit::ClipPtr> clips;
    if (!SelectNamed(edit, {words[1]}, clips))
        return false;
    const auto& session = edit.Session();
    ClipMoveList moving;
    MultitrackDocument::TrackClipMoves staying;
    session->BeginClipTrim(moving, staying, false);
    if (moving.empty())
        return edit.Fail("the clip cannot be trimmed");
    // The pointer goes down on the edge; a clip keeps at least one sample.
    const bool head = words[0] == "trim-head";
    // The anchor is the edge itself, so the delta is the whole distance dragged. For a clip from
    // 1000 to 5000, "trim-tail 1:1 -500" starts at 5000 and asks for an end at 4500.
    const int64_t anchor = head ? clips[0]->GetStartTime() : clips[0]->GetEndTime();
    if (head)
        session->ContinueTrimHead(anchor, delta, 1, moving);
    else
        session->ContinueTrimTail(anchor, delta, 1, moving);
    // As in a drag, the fades follow the new edges before the records are printed and committed.
    session->UpdateFades(moving, staying);
    PrintRecords(edit, moving);
    if (!PostedEntry(edit, [&] { session->TrimClips(moving, staying, head); }, "the trim could not be made"))
        return false;
    session->CheckSessionDuration(session->GetMultitrackSequence(), moving);
    return true;
}

bool DragFadeHandle(SessionEdit& edit, const Words& words)
{
    int64_t delta = 0, shape = 0;
    std::map<std::string, std::string> options;
    // The size is tested first, since the tests after it read words 2 and 3.
    if (words.size() < 4 || (words[2] != "in" && words[2] != "out") || !edit.Time(words[3], delta))
        return edit.Usage();
    if (!edit.Options(words, 4, {"shape"}, options))
        return false;
    if (!IntegerOption(options, "shape", shape) || shape < -200 || shape > 200)
        return edit.Usage();
    std::vector<SessionEdit::ClipPtr> clips;
    if (!SelectNamed(edit, {words[1]}, clips))
        return false;
    // The cast keeps clips without audio away from the fade parameters read below. SelectNamed has
    // put exactly one clip in the list, so index 0 exists.
    const auto* clip = dynamic_cast<const hbe::AudioClip*>(clips[0].get());
    if (!clip)
        return edit.Fail("only audio clips have fades");
    const auto& session = edit.Session();
    const bool fadeIn = words[2] == "in";
    ClipMoveList moving;
    MultitrackDocument::TrackClipMoves staying;
    // Begins the gesture for one side only; the same fadeIn flag must go to the matching Continue
    // call and to FadeClips.
    session->BeginClipFade(moving, staying, fadeIn);
    if (moving.empty())
        return edit.Fail("the clip's fades cannot be dragged");
    // The pointer goes down on the handle.
    const int64_t anchor = clip->GetStartTime() +
                           (fadeIn ? clip->GetFadeInParams().endOffset : clip->GetFadeOutParams().beginOffset);
    // A handle stays on its clip: dragged past its end it would leave an empty fade.
    if (!fadeIn && anchor + delta > clip->GetEndTime())
        return edit.Fail("the fade-out handle cannot move past the clip's end");
    // Fade offsets count from the clip's start, for the fade-out too. With a clip at 10000 and a
    // fade-in ending at offset 480 the handle sits at 10480: a shift of -480 lands on the start
    // and is allowed, -481 is refused.
    if (fadeIn && anchor + delta < clip->GetStartTime())
        return edit.Fail("the fade-in handle cannot move past the clip's start");
    if (fadeIn)
        session->ContinueFadeIn(anchor, delta, int(shape), moving, MultitrackDocument::kForceFadeShape_None, {});
    else
        session->ContinueFadeOut(anchor, delta, int(shape), moving, MultitrackDocument::kForceFadeShape_None, {});
    PrintRecords(edit, moving);
    return PostedEntry(edit, [&] { session->FadeClips(moving, staying, fadeIn); }, "the fade could not be set");
}

namespace {

/// The audio clip a word names and the side a word names; null (having failed) otherwise.
boost::intrusive_ptr<hbe::AudioClip> AudioClipNamed(SessionEdit& edit, const std::string& word)
{
    // ClipNamed has reported a bad name itself; only the wrong kind of clip needs a message here.
    const SessionEdit::ClipPtr clip = edit.ClipNamed(word);
    if (!clip)
        return nullptr;
    boost::intrusive_ptr<hbe::AudioClip> audio = dynamic_cast<hbe::AudioClip*>(clip.get());
    if (!audio)
        edit.Fail("only audio clips have fades");
    return audio;
}

} // namespace

bool FadeCommand(SessionEdit& edit, const Words& words)
{
    // The caller must pass one of the fade verbs: a verb matched by none of the tests below ends
    // up as auto-crossfade.
    const std::string& verb = words[0];
    const bool sided = verb != "fade-link" && verb != "auto-crossfade";
    // A plain fade may be given its length.
    const bool lengthGiven = verb == "fade" && words.size() == 4;
    // fade-style needs four words, fade takes three or four, the others three. Checking the count
    // first makes words[2] readable in the side test.
    if ((words.size() != (verb == "fade-style" ? 4u : 3u) && !lengthGiven) ||
        (sided && words[2] != "in" && words[2] != "out"))
        return edit.Usage();
    int64_t length = 0;
    if (lengthGiven && (!edit.Time(words[3], length) || length <= 0))
        return edit.Usage();
    // The last word is the setting for fade-style, fade-link and auto-crossfade. For the other
    // verbs it is the side or the length and is not read through this name.
    const std::string& value = words.back();
    if ((verb == "fade-style" && value != "log" && value != "cos") ||
        (verb == "fade-link" && value != "sym" && value != "asym") ||
        (verb == "auto-crossfade" && value != "on" && value != "off"))
        return edit.Usage();
    const boost::intrusive_ptr<hbe::AudioClip> clip = AudioClipNamed(edit, words[1]);
    if (!clip)
        return false;
    const auto& session = edit.Session();
    const bool atHead = sided && words[2] == "in";
    if (verb == "crossfade") {
        // Asked beforehand so that an existing crossfade gets its own message, apart from the one
        // for a side where no clip overlaps.
        if (atHead ? clip->GetHeadCrossfadeClip() : clip->GetTailCrossfadeClip())
            return edit.Fail(std::string("the clip's ") + (atHead ? "head" : "tail") + " has a crossfade already");
        return PostedEntry(edit, [&] { session->CreateCrossfade(clip, atHead); },
                           "no clip overlaps that side so that a crossfade can form");
    }
    // Without a given length, 0 is passed; a typed length of 0 was refused above, so 0 here means
    // that none was given.
    if (verb == "fade")
        return PostedEntry(edit, [&] { session->CreateNormalFade(clip, atHead, length); },
                           "that side has a plain fade already (fade-handle moves it)");
    if (verb == "remove-fade")
        return PostedEntry(edit, [&] { session->RemoveFade(clip, atHead); }, "that side has no fade");
    if (verb == "fade-style")
        return PostedEntry(edit, [&] { session->ChangeFadeStyle(clip, atHead, value == "log"); },
                           "that side has no fade or has that curve already");
    if (verb == "fade-link") {
        // The tail's crossfade, else the head's.
        const bool head = !clip->GetTailCrossfadeClip();
        // With no crossfade at either end, head is true and the command is still run; the missing
        // undo entry then makes it fail.
        return PostedEntry(edit, [&] { session->ChangeCrossFadeLinkType(clip, head, value == "sym"); },
                           "the clip has no crossfade of another link type");
    }
    return PostedEntry(edit, [&] { session->SetClipAutoCrossfade(clip, value == "on"); },
                       "automatic crossfades could not be set");
}

bool SlipClip(SessionEdit& edit, const Words& words)
{
    int64_t offset = 0;
    if (words.size() != 3 || !edit.Time(words[2], offset))
        return edit.Usage();
    const SessionEdit::ClipPtr clip = edit.ClipNamed(words[1]);
    if (!clip)
        return false;
    // Slipping names the clip directly, so unlike the drags it leaves the selection alone.
    if (!PostedEntry(edit, [&] { edit.Session()->SlipClip(clip, offset); }, "the clip cannot be slipped"))
        return false;
    // Read back from the clip after the command, so it shows the content position actually
    // reached, not the offset asked for.
    edit.Out() << u"  in " << static_cast<long long>(clip->GetContentInPoint()) << zvcore::endl;
    return true;
}

} // namespace hvhost
