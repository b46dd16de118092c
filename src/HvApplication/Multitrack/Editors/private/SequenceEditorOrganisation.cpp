// MultitrackSequenceEditor: clip groups, and the names and hues of clips, groups and tracks.

#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Clips/private/ClipOrganisationActions.h"
#include "Multitrack/Editors/private/SequenceEditorFrame.h"

namespace app {

namespace {

// Creates the undoable actions for grouping clips and for naming and colouring clips, groups and
// tracks. Each method builds one action from a localised label and the objects it is given, and
// returns it without a compound around it. The methods do not use the editor's sequence and do not
// check their arguments, so the caller supplies the right group, manager, clip or track. Making
// the change and taking it back is left to the action classes.
const char* const kGroupClipsName = "$$$/app/MultitrackSequenceEditor/GroupClips=Group Clips";
const char* const kUngroupClipsName = "$$$/app/MultitrackSequenceEditor/UngroupClips=Ungroup Clips";
const char* const kAddClipToGroupName = "$$$/app/MultitrackSequenceEditor/AddClipToGroup=Add Clip To Group";
const char* const kRemoveClipFromGroupName =
    "$$$/app/MultitrackSequenceEditor/RemoveClipFromGroup=Remove Clip From Group";
// The text after the equals sign is the default label, and "@0" marks where the new name goes.
// With the default text, the name Drums gives: Rename Clip to "Drums".
const char* const kRenameClipName = "$$$/app/MultitrackSequenceEditor/RenameClip=Rename Clip to \"@0\"";
const char* const kRenameGroupName = "$$$/app/MultitrackSequenceEditor/RenameGroup=Rename Group to \"@0\"";
const char* const kRenameTrackName = "$$$/app/MultitrackSequenceEditor/RenameTrack=Rename Track to \"@0\"";
const char* const kSetClipsColorName = "$$$/app/MultitrackSequenceEditor/SetClipsColor=Set Clip(s) Color";
const char* const kSetGroupColorName = "$$$/app/MultitrackSequenceEditor/SetGroupColor=Set Group Color";
const char* const kSetTrackColorName = "$$$/app/MultitrackSequenceEditor/SetTrackColor=Set Track Color";

} // namespace

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateGroupClipsAction(const boost::intrusive_ptr<ClipGroupManager>& manager,
                                                 const boost::intrusive_ptr<ClipGroup>& group)
{
    // Grouping and ungrouping need the manager as well as the group, whereas adding or removing a
    // single clip below works on the group alone.
    return new GroupClipsAction(EditorActionName(kGroupClipsName), manager, group);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateUngroupClipsAction(const boost::intrusive_ptr<ClipGroupManager>& manager,
                                                   const boost::intrusive_ptr<ClipGroup>& group)
{
    return new UngroupClipsAction(EditorActionName(kUngroupClipsName), manager, group);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateAddClipToGroupAction(const boost::intrusive_ptr<ClipGroup>& group, const ClipPtr& clip)
{
    return new AddClipToGroupAction(EditorActionName(kAddClipToGroupName), group, clip);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateRemoveClipFromGroupAction(const boost::intrusive_ptr<ClipGroup>& group,
                                                          const ClipPtr& clip)
{
    return new RemoveClipFromGroupAction(EditorActionName(kRemoveClipFromGroupName), group, clip);
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateSetClipNameAction(const ClipPtr& clip,
                                                                                     const zvcore::UTF16String& name)
{
    // The name is used twice: once to fill the label and once as the value the action is to set.
    // Group and track renaming follow the same pattern.
    return new SetClipNameAction(EditorActionName(kRenameClipName, name), clip, name);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateSetGroupNameAction(const boost::intrusive_ptr<ClipGroup>& group,
                                                   const zvcore::UTF16String& name)
{
    return new SetGroupNameAction(EditorActionName(kRenameGroupName, name), group, name);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateSetTrackNameAction(const boost::intrusive_ptr<hbe::Track>& track,
                                                   const zvcore::UTF16String& name)
{
    return new SetTrackNameAction(EditorActionName(kRenameTrackName, name), track, name);
}

MultitrackSequenceEditor::ActionPtr MultitrackSequenceEditor::CreateSetClipsHueAction(ClipList clips, double hue)
{
    // All the clips go into one action with one hue, so recolouring a selection is a single undo
    // step. The list is taken by value and moved on, which leaves the caller's own list unchanged.
    return new SetClipsHueAction(EditorActionName(kSetClipsColorName), std::move(clips), hue);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateSetGroupHueAction(const boost::intrusive_ptr<ClipGroup>& group, double oldHue,
                                                  double newHue)
{
    // Unlike the clip and track versions, this one is told the old hue by the caller and does not
    // read it from the group. Both values are doubles, so swapping them would compile without
    // complaint; the old one comes first.
    return new SetGroupHueAction(EditorActionName(kSetGroupColorName), group, oldHue, newHue);
}

MultitrackSequenceEditor::ActionPtr
MultitrackSequenceEditor::CreateSetTrackHueAction(const boost::intrusive_ptr<hbe::Track>& track, double hue)
{
    // Only the new hue is passed, so the caller has no earlier value to supply here.
    return new SetTrackHueAction(EditorActionName(kSetTrackColorName), track, hue);
}

} // namespace app
