/*
 * Runs the session's grouping commands and its conversion of clips to unique ones, and works out
 * afterwards whether they did anything. The grouping calls are judged by the undo history:
 * PostedEntry compares the entry on top before and after. MakeUnique instead lets the pending work
 * settle, then walks the rows for clips that play from the bounced-files folder and checks that
 * their files have content.
 */
#include "SessionGroupEdits.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Asset/Asset.h"
#include "Asset/AssetSpecifier.h"
#include "CommandRunner.h"
#include "Document/Document.h"
#include "DocumentUtils/UniqueClipHelper.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/Track.h"
#include "hbe/Clip.h"

namespace hvhost {

namespace {

/// Runs the command and fails when it left no new entry, saying why.
bool PostedEntry(SessionEdit& edit, const std::function<void()>& command, const std::string& why)
{
    // The command's own result is not looked at: a command that does nothing leaves the same
    // action on top, and that sameness is what becomes the failure. The action must therefore be
    // read before the command runs.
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
    // With no clips named, the present selection is grouped as it stands. Otherwise every name is
    // resolved before the selection is replaced, so one bad name leaves the selection untouched.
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

bool MakeUnique(SessionEdit& edit, const Words& words)
{
    if (words.size() < 2)
        return edit.Usage();
    std::vector<app::UniqueClipHelper::AudioClipPtr> clips;
    for (size_t i = 1; i < words.size(); ++i) {
        const SessionEdit::ClipPtr clip = edit.ClipNamed(words[i]);
        if (!clip)
            return false;
        const auto audio = boost::dynamic_pointer_cast<hbe::AudioSourceSequenceClip>(clip);
        if (!audio)
            return edit.Fail(words[i] + " is not an audio clip");
        clips.push_back(audio);
    }
    const boost::intrusive_ptr<app::UniqueClipHelper> helper(new app::UniqueClipHelper(edit.Session()));
    const bool converted = helper->ConvertToUnique(clips);
    // The file sizes read below mean something only after the pending work has run.
    Settle();
    // The unique clips are those now playing a file of the bounced-files folder that none played.
    const zvcore::UTF16String folder = edit.Session()->GetBouncedFilesDir().FullPath() + u"/";
    const std::vector<SessionEdit::TrackPtr> rows = edit.Rows();
    size_t made = 0;
    bool written = true;
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::vector<SessionEdit::ClipPtr> onRow = SessionEdit::ClipsOf(rows[row]);
        for (size_t i = 0; i < onRow.size(); ++i) {
            const auto document = edit.Session()->GetDocumentForClip(onRow[i]);
            const auto asset = document ? document->GetAsset() : nullptr;
            const auto specifier = asset ? asset->GetAssetSpecifier() : nullptr;
            // A clip without a document, asset or specifier gets an empty path, which fails the
            // prefix test and is passed over.
            const zvcore::UTF16String path = specifier ? specifier->GetPath() : zvcore::UTF16String();
            if (path.compare(0, folder.size(), folder) != 0)
                continue;
            // A clip named in the command that is still on its row was not swapped, so it does not
            // count as made.
            if (std::find(clips.begin(), clips.end(), onRow[i]) != clips.end())
                continue;
            ++made;
            // Written beside it and renamed over it: an empty file is one whose write failed.
            std::error_code error;
            // On failure file_size returns the largest value of its type, which is above zero, so
            // the error code must be tested as well. Once one file fails, the flag stays false
            // while the listing goes on.
            written = written && std::filesystem::file_size(zvcore::UTF16to8(path), error) > 0 && !error;
            // Row and clip are printed counting from 1: the third clip of the first row is "1:3".
            edit.Out() << u"  unique " << std::to_string(row + 1) << u":" << std::to_string(i + 1) << u" \""
                       << onRow[i]->GetName() << u"\" file " << path << zvcore::endl;
        }
    }
    // Both are needed: the helper's own result, and a non-empty file behind each clip counted
    // above.
    if (converted && written)
        return true;
    // Every clip swapped, so the write of a new file is what failed.
    return edit.Fail(!written || made >= clips.size() ? "the new file of a unique clip could not be written"
                                          : "a clip could not be made unique: its source is not open as a waveform "
                                            "document, or the bounced-files folder cannot be written");
}

} // namespace hvhost
