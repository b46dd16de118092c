/*
 * Drives the session's own copy, cut and paste from command lines and prints the multitrack
 * clipboard. Each verb first finds the typed clipboard slot, then asks the session whether the
 * operation can run where such a check exists, so that a refusal gets a specific message. Cut and
 * paste go through Posted and must move the undo history to succeed; copy and the listing print
 * the slot's content instead.
 */
#include "SessionClipboardEdits.h"

#include <map>

#include "Asset/ClipSelectionClipboardInfo.h"
#include "Asset/ClipboardManager.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "hbe/AudioFormat.h"
#include "hbe/Clip.h"

namespace hvhost {

namespace {

using Slot = app::ClipboardTemplate<app::ClipSelectionClipboardInfo>;

// Null when there is no multitrack clipboard or it is of another type. The pointer owns nothing:
// the local reference ends with this function, so the result holds good only while the clipboard
// is kept alive elsewhere.
const Slot* ClipboardSlot()
{
    const boost::intrusive_ptr<app::Clipboard> clipboard = app::ClipboardManager::Get().GetMultitrackClipboard();
    return dynamic_cast<const Slot*>(clipboard.get());
}

std::string Quoted(const zvcore::UTF16String& text) { return "\"" + zvcore::UTF16to8(text) + "\""; }

/// The clipboard's clips are numbered #1, #2... in key order.
void PrintClipboard(SessionEdit& edit, const app::ClipSelectionClipboardInfo& item)
{
    // Numbers are handed out before anything is printed, since a clip can name a crossfade partner
    // that comes later in the order. The size is read before the insertion, so the first clip gets
    // 1, the second 2.
    std::map<const hbe::Clip*, int> numbers;
    for (const auto& [key, clip] : item.mTrackClips)
        numbers.emplace(clip.get(), int(numbers.size()) + 1);
    // A partner or group member that is not among the clipboard's own clips prints as "?", as when
    // only one side of a crossfade was copied.
    const auto number = [&](const hbe::Clip* clip) {
        const auto found = numbers.find(clip);
        return found == numbers.end() ? std::string("?") : "#" + std::to_string(found->second);
    };
    edit.Out() << u"  clipboard selection (" << static_cast<long long>(item.mSelectionStart) << u", "
               << static_cast<long long>(item.mSelectionLength) << u"), clips "
               << static_cast<unsigned long long>(item.mTrackClips.size()) << u", groups "
               << static_cast<unsigned long long>(item.mClipGroups.size()) << zvcore::endl;
    for (const auto& [key, clip] : item.mTrackClips) {
        edit.Out() << u"  " << number(clip.get()) << u" key " << key << u" " << Quoted(clip->GetName()) << u" start "
                   << static_cast<long long>(clip->GetStartTime()) << u" end "
                   << static_cast<long long>(clip->GetEndTime());
        if (clip->IsLockedInTime())
            edit.Out() << u" locked";
        if (const auto* audio = dynamic_cast<const hbe::AudioClip*>(clip.get())) {
            edit.Out() << u" rate " << audio->GetAudioFormat().GetSampleRate();
            if (audio->GetHeadCrossfadeClip())
                edit.Out() << u" head " << number(audio->GetHeadCrossfadeClip().get());
            if (audio->GetTailCrossfadeClip())
                edit.Out() << u" tail " << number(audio->GetTailCrossfadeClip().get());
        }
        edit.Out() << zvcore::endl;
    }
    for (const auto& group : item.mClipGroups) {
        edit.Out() << u"  group";
        for (const auto& clip : group)
            edit.Out() << u" " << number(clip.get());
        edit.Out() << zvcore::endl;
    }
}

} // namespace

bool CopyClips(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    const Slot* slot = ClipboardSlot();
    if (!slot)
        return edit.Fail("the program has no clip clipboard");
    // Asked first because Copy gives no result to test here.
    if (!edit.Session()->CanCopy())
        return edit.Fail("no selected clip has audio to copy (inside the time selection, if there is one)");
    edit.Session()->Copy();
    // The slot was fetched before the copy and is read after it, which relies on Copy filling that
    // same object.
    PrintClipboard(edit, slot->GetItem());
    return true;
}

bool CutClips(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    if (!ClipboardSlot())
        return edit.Fail("the program has no clip clipboard");
    // There is no check of the selection beforehand; a cut that removes nothing shows as an
    // unchanged history and fails in Posted.
    return edit.Posted("cut", [&] { edit.Session()->Cut(); });
}

bool PasteClips(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    const Slot* slot = ClipboardSlot();
    if (!slot || slot->Empty())
        return edit.Fail("the clipboard holds no clips");
    if (!edit.Session()->CanPaste())
        return edit.Fail("no track is selected");
    // A notice, not a failure: the paste goes on with the clips that match. If none is placed and
    // the history stays as it was, Posted reports that.
    if (!edit.Session()->ClipboardClipsMatchSampleRate())
        edit.Out() << u"  clips of another sample rate than the session's are left out" << zvcore::endl;
    return edit.Posted("paste", [&] { edit.Session()->Paste(); });
}

bool ListClipboard(SessionEdit& edit, const Words& words)
{
    if (words.size() != 1)
        return edit.Usage();
    const Slot* slot = ClipboardSlot();
    if (!slot)
        return edit.Fail("the program has no clip clipboard");
    // An empty clipboard is a valid answer for the listing, whereas paste treats it as a failure.
    if (slot->Empty()) {
        edit.Out() << u"  clipboard empty" << zvcore::endl;
        return true;
    }
    PrintClipboard(edit, slot->GetItem());
    return true;
}

} // namespace hvhost
