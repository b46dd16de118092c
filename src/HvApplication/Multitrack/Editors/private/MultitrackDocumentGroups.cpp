// The clip groups of a session: grouping and ungrouping commands, the names and hues of new
// groups, questions about the selection's grouping, and the group-changed signal.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Localization/LocString.h"
#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentSignals.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Preferences/ApplicationSettings.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

// The space at the end belongs to the prefix: "Group 7" splits into "Group " and "7". The text is
// localized, so a name made with a different translation is not recognized by
// InitClipGroupPostfix.
zvcore::UTF16String GroupNamePrefix()
{
    return GetLocString("$$$/hvi/MultitrackDocument/GroupNamePrefix=Group ");
}

// A whole number above 0 that fits the counter, else 0: "Group 99999999999" counts as no number.
int32_t GroupNumberOf(const zvcore::UTF16String& digits)
{
    // The prefix alone, with nothing after it, is no number.
    if (digits.empty())
        return 0;
    int64_t value = 0;
    for (char16_t c : digits) {
        // One character that is not a digit spoils the whole number: "7b", "-3" and " 7" all give
        // 0, while "007" gives 7.
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c - u'0');
        // The largest value accepted is 2147483646, since InitClipGroupPostfix adds one to it and
        // the sum must still fit in 32 bits. Testing after each digit also keeps the 64-bit value
        // from overflowing on a very long name.
        if (value > std::numeric_limits<int32_t>::max() - 1)
            return 0;
    }
    return static_cast<int32_t>(value);
}

} // namespace

// --- finding groups

bool MultitrackDocument::GetGroupFromClip(const ClipPtr& clip, GroupPtr& group) const
{
    if (!clip)
        return false;
    // The manager's selection is the list of the session's groups, so a group exists for the
    // document while it is selected there. The first group that holds the clip wins, and the
    // output is left untouched when none does.
    for (const GroupPtr& candidate : mClipGroupManager->GetSelection())
        if (candidate && candidate->HasClip(clip)) {
            group = candidate;
            return true;
        }
    return false;
}

bool MultitrackDocument::GetGroupFromSelectedClips(GroupPtr& group) const
{
    const ClipList selected = mClipSelectionManager->GetSelection();
    // A single clip or an empty selection never counts as a group.
    if (selected.size() < 2)
        return false;
    // Clips are compared by identity in sets, so the order in which they were selected plays no
    // part.
    const std::set<const hbe::Clip*> wanted = [&] {
        std::set<const hbe::Clip*> set;
        for (const ClipPtr& clip : selected)
            set.insert(clip.get());
        return set;
    }();
    for (const GroupPtr& candidate : mClipGroupManager->GetSelection()) {
        // The count is compared first, which avoids building a set for groups that cannot match.
        // With A and B selected, a group of A, B and C is dropped here, while a group of A and C
        // passes and fails on the comparison of sets below.
        if (!candidate || candidate->GetClipCount() != selected.size())
            continue;
        std::set<const hbe::Clip*> members;
        for (const ClipPtr& clip : candidate->GetClips())
            members.insert(clip.get());
        if (members == wanted) {
            group = candidate;
            return true;
        }
    }
    return false;
}

bool MultitrackDocument::AreSelectedClipsGrouped() const
{
    GroupPtr group;
    return GetGroupFromSelectedClips(group);
}

// One selected member of a group is enough here, whereas AreSelectedClipsGrouped asks for a
// selection that is exactly one group.
bool MultitrackDocument::IsAnySelectedClipGrouped() const
{
    GroupPtr group;
    for (const ClipPtr& clip : mClipSelectionManager->GetSelection())
        if (GetGroupFromClip(clip, group))
            return true;
    return false;
}

// --- taking clips out of groups

void MultitrackDocument::GatherRemoveClipsFromGroupsActions(const ClipList& clips, std::vector<ActionPtr>& actions,
                                                            std::vector<GroupPtr>& dissolvedGroups) const
{
    // This list is emptied even on an early return, but actions is only appended to, so a caller
    // may pass in one that already has entries.
    dissolvedGroups.clear();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (clips.empty() || mClipGroupManager->GetSelectionCount() == 0 || !sequence)
        return;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    if (!editor)
        return;
    // Members left per touched group, in the order first touched.
    std::vector<std::pair<GroupPtr, int64_t>> remaining;
    for (const ClipPtr& clip : clips) {
        GroupPtr group;
        if (!GetGroupFromClip(clip, group))
            continue;
        // The count starts from the group's present size less this clip and drops by one for each
        // further clip. Taking two clips out of a group of three gives 2, then 1. The groups
        // themselves are unchanged while this runs, as the actions take effect only when posted.
        // The list must therefore name a clip just once, since a repeat would be counted again.
        auto entry = std::find_if(remaining.begin(), remaining.end(), [&](const auto& e) { return e.first == group; });
        if (entry == remaining.end())
            remaining.emplace_back(group, static_cast<int64_t>(group->GetClipCount()) - 1);
        else
            --entry->second;
        if (const ActionPtr action = editor->CreateRemoveClipFromGroupAction(group, clip))
            actions.push_back(action);
    }
    for (const auto& [group, count] : remaining) {
        // A group that keeps two or more clips lives on; with one or none left it is dissolved.
        if (count >= 2)
            continue;
        // The ungroup actions follow all the removals in the list, so a group is dissolved after
        // its clips have been taken out.
        if (const ActionPtr action = editor->CreateUngroupClipsAction(mClipGroupManager, group))
            actions.push_back(action);
        // Recorded whether or not an action was made: GroupClips reads the name and hue of the old
        // group from here.
        dissolvedGroups.push_back(group);
    }
}

// --- names and hues of new groups

zvcore::UTF16String MultitrackDocument::GetNewGroupName()
{
    const zvcore::UTF16String name = GroupNamePrefix() + zvcore::UTF8to16(std::to_string(mNextGroupNumber));
    // The counter stops at the largest value instead of overflowing; from then on new names
    // repeat.
    if (mNextGroupNumber < std::numeric_limits<int32_t>::max())
        ++mNextGroupNumber;
    return name;
}

double MultitrackDocument::GetNewGroupHue()
{
    // The stored hue is the mirror of the one given out, 360 less the hue, so steps of 40 up here
    // are steps down in the hues of the groups. From a stored 308, adding 40 gives 348, which lies
    // in the band skipped around 360; another 40 gives 388, which wraps to 28, and the group gets
    // 332. The next call gives 292, if the default clip hue is not close by.
    double hue = mNextGroupHue + 40.0;
    if (hue > 345.0 && hue < 375.0)
        hue += 40.0;
    hue = std::fmod(hue, 360.0);
    double defaultClipHue = 0.0;
    ApplicationSettings::Get().GetValue<double>(kSection_RootPrefsMultitrack, kPref_Multitrack_DefaultClipHue,
                                                defaultClipHue, ApplicationSettings::ApplicationSettingsFile);
    // Keeps new groups apart from clips in the default hue, which is mirrored for the comparison.
    // With a default of 300 the mirror is 60, so a stored hue of 68 is only 8 away and moves on to
    // 108, giving the group 252.
    if (std::fabs(hue - (360.0 - defaultClipHue)) < 15.0)
        hue = std::fmod(hue + 40.0, 360.0);
    mNextGroupHue = hue;
    return 360.0 - hue;
}

// Sets the name counter and the hue to carry on from the groups the session already has. With
// "Group 3", "Group 7" at hue 120 and "Drums", the next number is 8 and the stored hue is 240,
// from which GetNewGroupHue steps to 280 and returns 80 unless that is too near the default clip
// hue. Without a numbered group it starts at number 1 with a stored hue of 308.
void MultitrackDocument::InitClipGroupPostfix()
{
    const zvcore::UTF16String prefix = GroupNamePrefix();
    int32_t number = 0;
    double hue = 52.0;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    for (const GroupPtr& group : mClipGroupManager->GetSelection()) {
        if (!group)
            continue;
        const zvcore::UTF16String name = group->GetName();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
            const int32_t value = GroupNumberOf(name.substr(prefix.size()));
            // The hue comes from the group with the highest number. If two groups share that
            // number, the one met first keeps its say.
            if (value > number) {
                number = value;
                hue = group->GetHue();
            }
        }
        // Every group gets the function, whatever its name. It captures a plain pointer, so a
        // group does not keep the document alive; the document must outlive any call.
        group->SetGroupChangedFxn([this](GroupPtr changed, ClipPtr clip) { OnGroupChanged(changed, clip); });
    }
    mNextGroupNumber = number + 1;
    mNextGroupHue = 360.0 - hue;
}

// --- grouping commands

MultitrackDocument::ActionPtr MultitrackDocument::GroupClips(const ClipList& clips)
{
    // Only builds the action; the caller posts it. The result is never null, but without an editor
    // it holds no actions.
    const boost::intrusive_ptr<zvundo::MultiAction> multi(
        new zvundo::MultiAction(GetLocString("$$$/app/MultitrackSequenceEditor/GroupClips=Group Clips")));
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor =
        sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
    std::vector<GroupPtr> dissolved;
    if (GetUndoer() && editor) {
        multi->SetActionType(kHistoryActionType_GroupClips);
        std::vector<ActionPtr> removals;
        // Clips leave their old groups before the action that makes the new group is added, so
        // that within the compound no clip belongs to two groups.
        GatherRemoveClipsFromGroupsActions(clips, removals, dissolved);
        for (const ActionPtr& action : removals)
            multi->AddAction(action);
    }
    zvcore::UTF16String name;
    double hue = 0.0;
    // A group taking in the rest of one old group carries on its name and colour.
    if (dissolved.size() == 1) {
        name = dissolved.front()->GetName();
        hue = dissolved.front()->GetHue();
    } else {
        // Reached when no group or more than one is dissolved, as there is then no single name to
        // carry on. Both calls advance the document's counters, so they are made only when a new
        // name and hue are really needed.
        hue = GetNewGroupHue();
        name = GetNewGroupName();
    }
    const GroupPtr group(new ClipGroup());
    // Clips, hue and name are set before the change function is installed, so filling the new
    // group reports nothing.
    group->AddClips(clips);
    group->SetHue(hue);
    group->SetName(name);
    group->SetGroupChangedFxn([this](GroupPtr changed, ClipPtr clip) { OnGroupChanged(changed, clip); });
    if (editor)
        if (const ActionPtr action = editor->CreateGroupClipsAction(mClipGroupManager, group))
            multi->AddAction(action);
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(boost::intrusive_ptr<MultitrackDocument>(this), true));
    return multi;
}

void MultitrackDocument::GroupSelectedClips()
{
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (!undoer || !sequence)
        return;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    if (!editor)
        return;
    GroupPtr group;
    // When the selection is exactly one group, the command works as a switch and dissolves it.
    // With a group of A and B, selecting both ungroups them, while selecting A, B and C makes a
    // new group of three that takes over the old name and hue.
    if (GetGroupFromSelectedClips(group)) {
        if (const ActionPtr action = editor->CreateUngroupClipsAction(mClipGroupManager, group))
            undoer->PostAction(action);
        return;
    }
    const ClipList selected = mClipSelectionManager->GetSelection();
    if (selected.size() < 2)
        return;
    // The selection is set again only if the post succeeded.
    if (undoer->PostAction(GroupClips(selected)))
        mClipSelectionManager->ReplaceSelection(selected, true);
}

void MultitrackDocument::UngroupSelectedClips()
{
    const ClipList selected = mClipSelectionManager->GetSelection();
    std::vector<ActionPtr> actions;
    std::vector<GroupPtr> dissolved;
    GatherRemoveClipsFromGroupsActions(selected, actions, dissolved);
    // None of the selected clips was in a group, so no entry is made.
    if (actions.empty())
        return;
    const boost::intrusive_ptr<zvundo::MultiAction> multi(
        new zvundo::MultiAction(GetLocString("$$$/app/MultitrackSequenceEditor/UngroupClips=Ungroup Clips")));
    multi->SetActionType(kHistoryActionType_UngroupClips);
    // Holds the removals first and then the groups that dissolve. Two clips taken out of a group
    // of four leave the other two grouped.
    for (const ActionPtr& action : actions)
        multi->AddAction(action);
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!undoer)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    // The order around the post matters: the before restorer is made while the document is still
    // in its old state, the after restorer only once the action has been posted and the selection
    // set again.
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self, true));
    if (!undoer->PostAction(multi))
        return;
    mClipSelectionManager->ReplaceSelection(selected, true);
    multi->SetAfterRestorer(new MultitrackDocumentStateRestorer(self, true));
}

void MultitrackDocument::RemoveFocusClipFromGroup()
{
    ClipPtr focus;
    GroupPtr group;
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    // The tests run from left to right: the first one fills in the focus clip that the second
    // looks up, and the second fills in the group. Only the first selected clip is dealt with,
    // however many are selected.
    if (!mClipSelectionManager->GetFirstSelected(focus) || !GetGroupFromClip(focus, group) || !sequence)
        return;
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = MultitrackSequenceEditor::Create(sequence);
    if (!editor)
        return;
    // Taking one clip out of two would leave a group of one.
    const ActionPtr action = group->GetClipCount() < 3 ? editor->CreateUngroupClipsAction(mClipGroupManager, group)
                                                       : editor->CreateRemoveClipFromGroupAction(group, focus);
    if (!action)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    action->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self, true));
    if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
        undoer->PostAction(action);
    mClipSelectionManager->SelectItem(focus, true);
    // Made after the focus clip is selected again, so that the restorer is built from the final
    // state.
    action->SetAfterRestorer(new MultitrackDocumentStateRestorer(self, true));
}

// --- renaming and recolouring

void MultitrackDocument::ChangeGroupName(const GroupPtr& group, const zvcore::UTF16String& name)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!group || !sequence || !undoer)
        return;
    // Create returns a newly made editor, so its result is used without a test; the sequence was
    // tested above.
    if (const ActionPtr action = MultitrackSequenceEditor::Create(sequence)->CreateSetGroupNameAction(group, name))
        undoer->PostAction(action);
}

// The old hue is passed on as the caller gives it and is not compared with the group's present
// hue, so the caller must supply the value from before the change.
void MultitrackDocument::PostGroupColorAction(const GroupPtr& group, double oldHue, double newHue)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer();
    if (!group || !sequence || !undoer)
        return;
    if (const ActionPtr action =
            MultitrackSequenceEditor::Create(sequence)->CreateSetGroupHueAction(group, oldHue, newHue))
        undoer->PostAction(action);
}

// --- notifications

void MultitrackDocument::OnGroupChanged(GroupPtr group, ClipPtr clip)
{
    (*mGroupChangedSignal)(group, clip);
}

// Making or dissolving a group, and its undo, reports the group.
void MultitrackDocument::OnGroupsChanged(const std::vector<boost::intrusive_ptr<ClipGroup>>& groups)
{
    // A null clip means that the group as a whole is reported, just as ClipGroup does for a new
    // name or hue. Only RemoveClip on a group names a clip.
    for (const boost::intrusive_ptr<ClipGroup>& group : groups)
        (*mGroupChangedSignal)(group, nullptr);
}

void MultitrackDocument::NotifyAllGroups()
{
    OnGroupsChanged(mClipGroupManager->GetSelection());
}

} // namespace app
