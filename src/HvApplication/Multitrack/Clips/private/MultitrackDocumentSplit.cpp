// Splitting clips at the play position or at both edges of the time selection, and razoring them
// at a time: one undo entry each, the pieces grouped by the grouping switch and selected as the
// command asks. The cutting itself, with the fades and crossfades at each cut, is the sequence
// editor's.

#include "Multitrack/Document/MultitrackDocument.h"

#include <map>
#include <set>

#include "Multitrack/Editors/ClipGroup.h"
#include "Multitrack/Document/MultitrackDocumentStateRestorer.h"
#include "Multitrack/Editors/MultitrackSequenceEditor.h"
#include "Multitrack/Editors/SelectionManager.h"
#include "Undo/MultiUndoer.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "hbe/Track.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

using MultiPtr = boost::intrusive_ptr<zvundo::MultiAction>;

// Null when the session has no sequence. Every caller tests for that and returns before it touches
// the undo history or the selection.
boost::intrusive_ptr<MultitrackSequenceEditor> EditorOf(const MultitrackDocument& session)
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = session.GetMultitrackSequence();
    return sequence ? MultitrackSequenceEditor::Create(sequence) : nullptr;
}

/// The editor reports each region as source -> piece; the grouping steps walk piece -> source.
MultitrackDocument::SplitRegions PiecesBySource(const MultitrackSequenceEditor::Segments& segments)
{
    // The order of the regions is kept, since the grouping steps tell the part inside the time
    // selection by its index.
    MultitrackDocument::SplitRegions regions;
    regions.reserve(segments.size());
    for (const auto& segment : segments) {
        std::map<MultitrackDocument::ClipPtr, MultitrackDocument::ClipPtr> region;
        // Turns a region {A: A1, B: B1} into {A1: A, B1: B}. The piece is the key because one
        // source can have a piece in several regions, while the steps that follow start from a
        // piece and ask for its source.
        for (const auto& [source, piece] : segment)
            region.emplace(piece, source);
        regions.push_back(std::move(region));
    }
    return regions;
}

using GroupPtr = MultitrackDocument::GroupPtr;
using GroupMap = std::map<GroupPtr, GroupPtr>;

} // namespace

void MultitrackDocument::SplitClips(bool allClips)
{
    ClipList clips = allClips ? ClipList() : mClipSelectionManager->GetSelection();
    // Reached with allClips set, and also when nothing is selected, so an empty selection means
    // every selectable clip.
    if (clips.empty())
        clips = GetSelectableClips();
    // While playing the time selection does not count: the cut is where the playback is.
    const bool withTimeSelection = !IsPlaying() && GetSelectionLength() > 0;
    // A time selection starting at 1000 with length 500 gives the cuts 1000 and 1500. Without one
    // there is a single cut at the play position.
    const std::vector<int64_t> times = withTimeSelection
                                           ? std::vector<int64_t>{GetSelectionLeft(), GetSelectionLeft() + GetSelectionLength()}
                                           : std::vector<int64_t>{GetPlayPosition()};
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = EditorOf(*this);
    if (!editor)
        return;
    MultitrackSequenceEditor::Segments segments;
    const ActionPtr split = editor->CreateSplitClipsAction(clips, times, segments);
    // No action means there is nothing to cut. Leaving here keeps the selection as it was, because
    // DeselectAll comes later.
    if (!split)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    const MultiPtr multi(new zvundo::MultiAction(split->GetActionString()));
    multi->SetActionType(split->GetActionType());
    // Has to be made before DeselectAll, so that undo brings back the selection the user had.
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    mClipSelectionManager->DeselectAll();
    // The cut goes in ahead of the grouping actions, which refer to the pieces it yields.
    multi->AddAction(split);
    ClipList pieces;
    if (IsGroupingEnabled())
        RegroupSplitRegions(multi, PiecesBySource(segments), withTimeSelection, pieces);
    else
        GroupSplitClipsWithOriginalGroups(multi, PiecesBySource(segments), withTimeSelection, pieces);
    if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
        undoer->PostAction(multi);
    multi->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

bool MultitrackDocument::CanSplitClips(bool allClips) const
{
    // Mirrors the choice of cuts in SplitClips: one at the play position, or two at the edges of
    // the time selection. b has a meaning only when twoCuts is set, so each use of it is guarded
    // by that flag.
    int64_t a = GetPlayPosition();
    int64_t b = 0;
    const bool twoCuts = GetSelectionLength() > 0;
    if (twoCuts) {
        a = GetSelectionLeft();
        b = a + GetSelectionLength();
    }
    const ClipList clips = allClips ? GetSelectableClips() : mClipSelectionManager->GetSelection();
    for (const ClipPtr& clip : clips) {
        if (!clip->CanSplit())
            continue;
        if (IsPlaying())
            return false;
        // Both comparisons are strict, as a cut on an edge would leave an empty piece. For a clip
        // from 100 to 200, a cut at 100 or 200 does not count, while 101 and 199 do.
        const auto inside = [&clip](int64_t t) { return clip->GetStartTime() < t && t < clip->GetEndTime(); };
        if (inside(a) || (twoCuts && inside(b)))
            return true;
    }
    return false;
}

void MultitrackDocument::RazorClips(ClipList clips, int64_t time, bool selectResult)
{
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = EditorOf(*this);
    if (!editor)
        return;
    // The list is taken by value, so it can be filled here without changing the caller's.
    if (clips.empty())
        clips = GetSelectableClips();
    MultitrackSequenceEditor::Segments segments;
    const ActionPtr razor = editor->CreateRazorAction(clips, time, segments);
    if (!razor)
        return;
    const boost::intrusive_ptr<MultitrackDocument> self(this);
    const MultiPtr multi(new zvundo::MultiAction(razor->GetActionString()));
    multi->SetActionType(razor->GetActionType());
    multi->SetBeforeRestorer(new MultitrackDocumentStateRestorer(self));
    multi->AddAction(razor);
    ClipList pieces;
    // Passing false for the time selection keeps region 1 from being treated as special. There is
    // one cut only, and the selection is settled further down from all the pieces.
    if (IsGroupingEnabled())
        RegroupSplitRegions(multi, PiecesBySource(segments), false, pieces);
    else
        GroupSplitClipsWithOriginalGroups(multi, PiecesBySource(segments), false, pieces);
    if (const boost::intrusive_ptr<MultiUndoer> undoer = GetUndoer())
        undoer->PostAction(multi);
    if (selectResult)
        mClipSelectionManager->ReplaceSelection(pieces, false);
    else
        mClipSelectionManager->DeselectAll();
    // Made after the selection, so that redo brings it back.
    multi->SetAfterRestorer(new MultitrackDocumentStateRestorer(self));
}

void MultitrackDocument::GroupSplitClipsWithOriginalGroups(const boost::intrusive_ptr<zvundo::MultiAction>& multi,
                                                           SplitRegions regions, bool withTimeSelection,
                                                           ClipList& newClips)
{
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = EditorOf(*this);
    if (!editor)
        return;
    ClipList inside;
    for (size_t i = 0; i < regions.size(); ++i) {
        for (const auto& [piece, source] : regions[i]) {
            // Collected for every region, whether or not the piece joins a group, so the caller
            // can select the whole result.
            newClips.push_back(piece);
            // Region 1 is what lies inside the time selection.
            if (withTimeSelection && i == 1)
                inside.push_back(piece);
            GroupPtr group;
            // A piece that is its own source is still in its group. Only the others have to be
            // added to the group of the clip they were cut from.
            if (piece != source && GetGroupFromClip(source, group))
                multi->AddAction(editor->CreateAddClipToGroupAction(group, piece));
        }
    }
    // With nothing inside, the selection stays as the caller left it.
    if (!inside.empty())
        mClipSelectionManager->ReplaceSelection(inside, true);
}

void MultitrackDocument::RegroupSplitRegions(const boost::intrusive_ptr<zvundo::MultiAction>& multi,
                                             SplitRegions regions, bool withTimeSelection, ClipList& newClips)
{
    const boost::intrusive_ptr<MultitrackSequenceEditor> editor = EditorOf(*this);
    if (!editor)
        return;
    // Lives across all regions, because it records which original groups have already passed on
    // their name.
    std::set<GroupPtr> handled;
    for (size_t i = 0; i < regions.size(); ++i) {
        GroupMap newGroups;
        // The pieces regroup as clones do: two or more pieces of a group make a new, unnamed one.
        RegroupClonedClips(regions[i], newGroups, withTimeSelection && i == 1, false);
        for (const auto& entry : regions[i])
            newClips.push_back(entry.first);
        // The first region in which a group's pieces regroup carries on its name and hue.
        for (const auto& [group, source] : newGroups) {
            // With a group "Drums" whose pieces regroup on both sides of one cut, region 0 yields
            // a group with the name and hue of "Drums", and region 1 finds it handled and takes a
            // fresh name.
            if (handled.count(source)) {
                group->SetName(GetNewGroupName());
            } else {
                group->SetHue(source->GetHue());
                group->SetName(source->GetName());
                handled.insert(source);
            }
            multi->AddAction(editor->CreateGroupClipsAction(mClipGroupManager, group));
        }
    }
    // Runs after the loop, so each original group is dissolved once however many regions it was
    // cut into. A group none of whose pieces regrouped is not in the set and gets no ungroup
    // action.
    for (const GroupPtr& source : handled)
        multi->AddAction(editor->CreateUngroupClipsAction(mClipGroupManager, source));
}

} // namespace app
