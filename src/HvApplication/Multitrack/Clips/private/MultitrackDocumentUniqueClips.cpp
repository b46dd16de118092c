// Clones and unique clips: the crossfades and groups of cloned clips follow their sources, and a
// clip swapped for its unique copy in place, whose new waveform document's export the session
// then watches.

#include "Multitrack/Document/MultitrackDocument.h"

#include <set>

#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/Action.h"

namespace app {

// `clones` maps each source to its clone. Each clip sets only its own side of a crossfade: if A
// fades into B and both are cloned, the clone of A gets its tail link on its turn and the clone of
// B its head link on its own. Pairs that are not audio clips are skipped.
void MultitrackDocument::CopyCrossfadesToClones(const std::map<ClipPtr, ClipPtr>& clones)
{
    for (const auto& [source, clone] : clones) {
        const auto from = boost::dynamic_pointer_cast<hbe::AudioClip>(source);
        const auto to = boost::dynamic_pointer_cast<hbe::AudioClip>(clone);
        if (!from || !to)
            continue;
        // A partner that was not cloned keeps the link the clone was made with.
        if (const auto head = from->GetHeadCrossfadeClip()) {
            const auto found = clones.find(head);
            if (found != clones.end()) {
                // The fade-in parameters travel with the head link, as the fade-out ones do with
                // the tail link, so both clones keep the shape of the source's crossfade.
                to->SetHeadCrossfadeClip(boost::dynamic_pointer_cast<hbe::AudioClip>(found->second));
                to->SetFadeInParams(from->GetFadeInParams());
            }
        }
        if (const auto tail = from->GetTailCrossfadeClip()) {
            const auto found = clones.find(tail);
            if (found != clones.end()) {
                to->SetTailCrossfadeClip(boost::dynamic_pointer_cast<hbe::AudioClip>(found->second));
                to->SetFadeOutParams(from->GetFadeOutParams());
            }
        }
    }
}

// Here the map runs from clone to source, the reverse of CopyCrossfadesToClones, so one source may
// have several clones. Clones whose sources share a group get a new group of their own, and
// `groups` receives each new group with the group it came from. An empty map leaves the selection
// alone.
void MultitrackDocument::RegroupClonedClips(const std::map<ClipPtr, ClipPtr>& clones,
                                            std::map<GroupPtr, GroupPtr>& groups, bool selectClones, bool nameGroups)
{
    if (clones.empty())
        return;
    ClipList cloneList;
    std::set<GroupPtr> sourceGroups;
    std::multimap<GroupPtr, ClipPtr> clonesOfGroup;
    for (const auto& [clone, source] : clones) {
        cloneList.push_back(clone);
        GroupPtr group;
        if (GetGroupFromClip(source, group)) {
            sourceGroups.insert(group);
            clonesOfGroup.emplace(group, clone);
        }
    }
    for (const GroupPtr& source : sourceGroups) {
        const auto [first, last] = clonesOfGroup.equal_range(source);
        ClipList members;
        for (auto it = first; it != last; ++it)
            members.push_back(it->second);
        // One cloned member makes no group: that clone stays ungrouped.
        if (members.size() < 2)
            continue;
        // Two clones of the same source are enough to reach this point, since clones are counted
        // and not sources.
        const GroupPtr group(new ClipGroup);
        group->AddClips(members);
        group->SetHue(GetNewGroupHue());
        group->SetName(nameGroups ? GetNewGroupName() : zvcore::UTF16String());
        // Set after AddClips, so filling the group does not reach OnGroupChanged through it. The
        // callback holds a bare `this`: the group must not call it once the document is gone.
        group->SetGroupChangedFxn([this](GroupPtr changed, ClipPtr clip) { OnGroupChanged(changed, clip); });
        groups[group] = source;
    }
    // Selects every clone, including those left without a group.
    if (selectClones)
        mClipSelectionManager->ReplaceSelection(cloneList, true);
}

// Swaps the clip for its unique copy as one undoable action; a missing clip, copy or sequence, or
// an editor that gives no action, ends it with nothing changed.
void MultitrackDocument::ConvertToUniqueClip(const AudioClipPtr& clip, const AudioClipPtr& uniqueClip)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!clip || !uniqueClip || !sequence)
        return;
    GroupPtr group;
    GetGroupFromClip(clip, group);
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor(new MultitrackSequenceEditor(sequence));
    const ActionPtr action = editor->CreateConvertToUniqueClipAction(clip, uniqueClip, group);
    if (!action)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    // Without a history the unique clip never enters the session: nothing to select then.
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    // The copy is selected before the after-restorer is made, so the state taken for redo already
    // has it selected.
    if (undoer && undoer->PostAction(action)) {
        mClipSelectionManager->SelectItem(uniqueClip, true);
        action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
    }
    SetUniqueClipsInProcess({uniqueClip});
}

} // namespace app
