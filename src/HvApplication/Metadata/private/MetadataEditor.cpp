/*
 * Turns requested changes to markers, playlist and time into undoable action objects, without
 * applying them. The creators check the request against the current state and mostly return null
 * when there is nothing to do, so a caller has to expect null. Larger edits are groups assembled
 * from the simpler creators, and their steps run in the order they were added. Time edits first
 * sort the markers against the edited span with SpanGroups and then choose an action for each
 * group. Since no step has run while a group is being built, later steps must allow for what
 * earlier ones will have changed.
 */
#include "Metadata/MetadataEditor.h"

#include <algorithm>

#include "Localization/LocString.h"
#include "Metadata/BwfEditAction.h"
#include "Metadata/MarkerAddDeleteAction.h"
#include "Metadata/MarkerDurationShiftAction.h"
#include "Metadata/MarkerEditAction.h"
#include "Metadata/MarkerEndPointSetAction.h"
#include "Metadata/MarkerShiftAction.h"
#include "Metadata/MarkerStartPointSetAction.h"
#include "Metadata/Metadata.h"
#include "Metadata/PlayListAddAction.h"
#include "Metadata/PlayListItemEditAction.h"
#include "Metadata/PlayListMoveItemsAction.h"
#include "Metadata/PlayListRemoveAction.h"
#include "Metadata/PlayListReorderAction.h"
#include "Metadata/XmpReplaceAction.h"
#include "Metadata/private/SampleArithmetic.h"
#include "Undo/HistoryActionTypes.h"
#include "Undo/PlaybackSafeMultiAction.h"
#include "hbe/AudioFormat.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"
#include "hbe/XmpMetadata.h"
#include "zvcore/debug/Trace.h"
#include "zvundo/MultiAction.h"

namespace app {

using metadataarith::Add;
using metadataarith::Sub;

namespace {

// The types are combined with a bitwise or, so a mixed list yields one value carrying the bits of
// all its types. Null entries are passed over, and an empty list gives 0.
uint32_t KindOf(const hbe::MarkerList& markers)
{
    uint32_t kind = 0;
    for (const auto& marker : markers)
        if (marker)
            kind |= marker->GetMarkerType();
    return kind;
}

/// The markers of a container sorted against the span from A of L1 samples that a time edit
/// replaces or stretches. Each marker goes into at most one group; those in none are before the
/// span and untouched. Every group keeps the container's order.
struct SpanGroups {
    // Points strictly between A and B, and ranges that lie within the span without filling it.
    // With A = 100 and B = 150 that includes the ranges 100 to 120 and 120 to 150.
    hbe::MarkerList inside;
    hbe::MarkerList after;
    // Neither time edit below reads this group: a point at A stays where it is, also when audio is
    // inserted there.
    hbe::MarkerList atStart;      // points at A
    hbe::MarkerList atEnd;        // points at B, when the span is not empty
    hbe::MarkerList exact;        // ranges from A to B, when the span is not empty
    hbe::MarkerList overlapStart; // ranges from before A that end inside the span
    hbe::MarkerList spanning;     // ranges from before A to B or beyond (across A for an empty span)
    hbe::MarkerList overlapEnd;   // ranges from inside the span that end beyond it

    /// One walk over the container.
    SpanGroups(const hbe::MarkerContainer& container, int64_t a, int64_t l1)
    {
        // With A = 100 and L1 = 50, B is 150. A range from 90 to 120 lands in overlapStart, 90 to
        // 150 in spanning, 100 to 150 in exact, 120 to 200 in overlapEnd and 150 to 170 in after,
        // while 60 to 100 is in no group.
        const int64_t b = Add(a, l1);
        for (auto it = container.MarkerBegin(); it != container.MarkerEnd(); ++it) {
            const auto& m = *it;
            const int64_t s = m->GetStart();
            if (!m->IsRange()) {
                // Tested before B, so for an empty span, where A equals B, a point there counts as
                // standing at the start and does not move.
                if (s == a)
                    atStart.push_back(m);
                else if (s == b && l1 > 0)
                    atEnd.push_back(m);
                else if (a < s && s < b)
                    inside.push_back(m);
                else if (s > b)
                    after.push_back(m);
                continue;
            }
            const int64_t e = Add(s, m->GetLength());
            // The cases two rows would both take, settled first.
            if (s == a && e == b)
                exact.push_back(m);
            else if (s == a && a == b)
                after.push_back(m); // a range at an insertion point moves with the audio after it
            else if (e == a && a == b)
                continue; // a range that ends at an insertion point stays
            else if (s < a) {
                // A range that ends at A or earlier does not touch the span and is left out of all
                // groups.
                if (e <= a)
                    continue;
                // For an empty span a range across A has to go into `spanning`, so that an
                // insertion lengthens it instead of cutting it at A.
                if (l1 > 0 && e < b)
                    overlapStart.push_back(m);
                else
                    spanning.push_back(m);
            } else if (s < b) {
                if (e <= b)
                    inside.push_back(m);
                else
                    overlapEnd.push_back(m);
            } else {
                after.push_back(m); // s >= B and s > A
            }
        }
    }
};

void TraceEditor(const std::string& message)
{
    static const zvcore::debug::TraceChannel site("app::MetadataEditor", 3);
    site(message);
}

void Append(hbe::MarkerList& to, const hbe::MarkerList& from) { to.insert(to.end(), from.begin(), from.end()); }

} // namespace

MetadataEditor::MetadataEditor(boost::intrusive_ptr<Metadata> metadata) : metadata_(std::move(metadata)) {}

MetadataEditor::~MetadataEditor() = default;

boost::intrusive_ptr<MetadataEditor> MetadataEditor::Create(const boost::intrusive_ptr<Metadata>& metadata)
{
    return new MetadataEditor(metadata);
}

// ---- Markers

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerAddAction(const hbe::MarkerList& markers, int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    // Track markers are adjusted here, on the caller's own objects, when the action is created and
    // not when it runs.
    for (const auto& marker : markers)
        if (marker && marker->GetMarkerType() == hbe::kMarkerType_Track)
            marker->EnforceMarkerTypeRulesIfNeeded(sampleRate);
    return new MarkerAddDeleteAction(metadata_, MarkerAddDeleteAction::kAdd, markers, KindOf(markers));
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerAddAction(const MarkerPtr& marker, int32_t sampleRate) const
{
    return CreateMarkerAddAction(hbe::MarkerList{marker}, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerDeleteAction(const hbe::MarkerList& markers) const
{
    if (!metadata_)
        return nullptr;
    return new MarkerAddDeleteAction(metadata_, MarkerAddDeleteAction::kDelete, markers, KindOf(markers));
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerDeleteAction(const MarkerPtr& marker) const
{
    return CreateMarkerDeleteAction(hbe::MarkerList{marker});
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerClearAction() const
{
    const auto container = metadata_ ? metadata_->GetMarkerContainer() : nullptr;
    if (!container)
        return nullptr;
    hbe::MarkerList markers;
    uint32_t kind = 0;
    // Collects the markers and their combined type in one walk, so KindOf need not go over the
    // list again. An empty container gives null and thus no empty undo step.
    container->Traverse(
        [&](const MarkerPtr& marker) {
            markers.push_back(marker);
            kind |= marker->GetMarkerType();
        },
        false, false);
    if (markers.empty())
        return nullptr;
    return new MarkerAddDeleteAction(metadata_, MarkerAddDeleteAction::kDelete, markers, kind);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerEditNameAction(const MarkerPtr& marker,
                                                                      const zvcore::UTF16String& name) const
{
    if (!metadata_ || !marker || marker->GetName() == name)
        return nullptr;
    // The live marker is left alone; a clone carries the wanted state into the action. The other
    // edits of a single marker follow the same pattern.
    const MarkerPtr contents = marker->Clone();
    contents->SetName(name);
    return CreateMarkerEditAction(marker, contents, 0);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerEditDescriptionAction(const MarkerPtr& marker,
                                                                             const zvcore::UTF16String& description) const
{
    if (!metadata_ || !marker || marker->GetDescription(false) == description)
        return nullptr;
    const MarkerPtr contents = marker->Clone();
    contents->SetDescription(description);
    return CreateMarkerEditAction(marker, contents, 0);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerEditTypeAction(const MarkerPtr& marker, hbe::MarkerType type,
                                                                      int32_t sampleRate) const
{
    if (!metadata_ || !marker || marker->GetMarkerType() == type)
        return nullptr;
    const MarkerPtr contents = marker->Clone();
    contents->SetMarkerType(type);
    return CreateMarkerEditAction(marker, contents, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkersEditTypeAction(const hbe::MarkerList& markers,
                                                                       hbe::MarkerType type, int32_t sampleRate) const
{
    if (!metadata_ || markers.empty())
        return nullptr;
    // The group is returned without a test for emptiness, unlike in CreateMarkerMergeAction, so it
    // may have no steps if all markers already have the type.
    boost::intrusive_ptr<zvundo::MultiAction> group =
        new PlaybackSafeMultiAction(GetLocString("$$$/app/MetadataEditor/EditMarkers=Edit Markers"));
    group->SetActionType(kHistoryActionType_Markers);
    // Markers that have the type already give null, which the group passes over.
    for (const auto& marker : markers)
        group->AddAction(CreateMarkerEditTypeAction(marker, type, sampleRate));
    return group;
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerMoveAction(const MarkerPtr& marker, int64_t start, int64_t length,
                                                                  int32_t sampleRate) const
{
    // Start and length must both be unchanged for the move to count as nothing to do.
    // CreateMarkerMergeAction relies on this null result.
    if (!metadata_ || !marker || (start == marker->GetStart() && length == marker->GetLength()))
        return nullptr;
    const MarkerPtr contents = marker->Clone();
    contents->SetStartAndLength(start, length, false);
    return CreateMarkerEditAction(marker, contents, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerMoveAction(const MarkerPtr& marker, int64_t newStart,
                                                                  int64_t newLength, int64_t oldStart, int64_t oldLength,
                                                                  int32_t sampleRate) const
{
    // Compares the two given positions and not the marker's present one, so an action can still be
    // made when the marker already stands at its new place. Both states are built as clones, which
    // gives the action an old state independent of the live marker.
    if (!metadata_ || !marker || (newStart == oldStart && newLength == oldLength))
        return nullptr;
    const MarkerPtr now = marker->Clone();
    now->SetStartAndLength(newStart, newLength, false);
    const MarkerPtr was = marker->Clone();
    was->SetStartAndLength(oldStart, oldLength, false);
    return CreateMarkerEditAction(marker, now, was, sampleRate);
}

// Two markers become one range that reaches to the end of the second. With more, each marker is
// extended to the start of the next, and only a later marker that was a point and was not extended
// itself is deleted. Points at 0, 100 and 300 become the ranges 0 to 100 and 100 to 300, and the
// point at 300 goes.
MetadataEditor::ActionPtr MetadataEditor::CreateMarkerMergeAction(const hbe::MarkerList& markers,
                                                                   int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    boost::intrusive_ptr<zvundo::MultiAction> group =
        new zvundo::MultiAction(GetLocString("$$$/app/MetadataEditor/MergeMarkers=Merge Markers"));
    group->SetActionType(kHistoryActionType_Markers);

    // A container of their own puts them in start order.
    hbe::MarkerList ordered;
    {
        boost::intrusive_ptr<hbe::MarkerContainer> sorter = new hbe::MarkerContainer;
        sorter->AddMarkers(markers);
        ordered = sorter->GetAllMarkers();
    }
    const size_t n = ordered.size();
    if (n >= 2) {
        // None of the steps has run when the next is built, so whether the current marker was
        // just extended is carried from one pair to the next.
        bool extended = false;
        // Runs from the last pair to the first, because the fate of a marker depends on whether
        // the pair after it extended it. The test n >= 2 keeps n - 1 from wrapping, and stopping
        // at 1 keeps i - 1 valid.
        for (size_t i = n - 1; i >= 1; --i) {
            const MarkerPtr& previous = ordered[i - 1];
            const MarkerPtr& current = ordered[i];
            const bool currentWasExtended = extended;
            extended = false;
            // For a pair at 100 with length 20 and at 200 with length 50, the reach is 250 - 100 =
            // 150, covering the second marker whole. With three or more, the reach stops at the
            // next marker's start.
            const int64_t reach = n == 2 ? Sub(Add(current->GetStart(), current->GetLength()), previous->GetStart())
                                         : Sub(current->GetStart(), previous->GetStart());
            // Taking the larger value means that a merge cannot shorten a marker that already
            // reaches further.
            const int64_t length = std::max(previous->GetLength(), reach);
            // Null means that the marker already has this length. Then `extended` stays false, as
            // no step will change it.
            if (const auto move = CreateMarkerMoveAction(previous, previous->GetStart(), length, sampleRate)) {
                group->AddAction(move);
                extended = length > 0;
            }
            // The live length is still 0 for a point that an earlier step will extend, so the flag
            // is what saves it from deletion. In a merge of two the second marker goes even if it
            // is a range.
            if (n == 2 || (current->GetLength() == 0 && !currentWasExtended))
                group->AddAction(CreateMarkerDeleteAction(current));
        }
    }
    if (group->empty())
        return nullptr;
    return group;
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerEditAction(const MarkerPtr& marker, const MarkerPtr& newContents,
                                                                  const MarkerPtr& oldContents, int32_t sampleRate) const
{
    if (!metadata_ || !marker || !newContents || !oldContents)
        return nullptr;
    // Only a changed start counts as a move. Going from start 100, length 0 to start 100, length
    // 50 is an edit.
    const auto kind =
        oldContents->GetStart() == newContents->GetStart() ? MarkerEditAction::kEdit : MarkerEditAction::kMove;
    return new MarkerEditAction(metadata_, marker, newContents, oldContents, kind, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerEditAction(const MarkerPtr& marker, const MarkerPtr& newContents,
                                                                  int32_t sampleRate) const
{
    if (!metadata_ || !marker || !newContents)
        return nullptr;
    // Here the live marker itself stands for the old state, so this overload is for a marker that
    // has not been changed yet.
    const auto kind = marker->GetStart() == newContents->GetStart() ? MarkerEditAction::kEdit : MarkerEditAction::kMove;
    return new MarkerEditAction(metadata_, marker, newContents, kind, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerShiftLeftAction(const hbe::MarkerList& markers, int64_t amount,
                                                                       int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    // The amount may be negative: the time edits below pass their signed change here, so shifting
    // left by -30 stands for moving 30 samples to the right.
    return new MarkerShiftAction(metadata_, MarkerShiftAction::kLeft, markers, amount, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerShiftRightAction(const hbe::MarkerList& markers, int64_t amount,
                                                                        int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    return new MarkerShiftAction(metadata_, MarkerShiftAction::kRight, markers, amount, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerIncreaseDurationAction(const hbe::MarkerList& markers,
                                                                              int64_t amount, int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    return new MarkerDurationShiftAction(metadata_, MarkerDurationShiftAction::kIncrease, markers, amount, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerDecreaseDurationAction(const hbe::MarkerList& markers,
                                                                              int64_t amount, int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    // As with the left shift, the time edits pass a signed amount, and a negative decrease
    // lengthens the ranges.
    return new MarkerDurationShiftAction(metadata_, MarkerDurationShiftAction::kDecrease, markers, amount, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerStartPointSetAction(const hbe::MarkerList& markers,
                                                                           int64_t position, int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    return new MarkerStartPointSetAction(metadata_, markers, position, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateMarkerEndPointSetAction(const hbe::MarkerList& markers, int64_t position,
                                                                         int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    return new MarkerEndPointSetAction(metadata_, markers, position, sampleRate);
}

// ---- Playlist

MetadataEditor::ActionPtr MetadataEditor::CreatePlayListItemsAddAction(const hbe::MarkerList& markers,
                                                                        int32_t index) const
{
    if (!metadata_)
        return nullptr;
    // An empty marker list needs no test of its own, as the overload for items returns null when
    // there are no items.
    return CreatePlayListItemsAddAction(hbe::PlayList::CreatePlayListItemsFromMarkers(markers), index);
}

MetadataEditor::ActionPtr MetadataEditor::CreatePlayListItemsAddAction(const hbe::PlayListItemList& items,
                                                                        int32_t index) const
{
    if (!metadata_ || items.empty())
        return nullptr;
    return new PlayListAddAction(metadata_, items, index);
}

MetadataEditor::ActionPtr MetadataEditor::CreatePlayListItemEditAction(const ItemPtr& item, uint32_t numLoops) const
{
    // Setting the loop count an item already has gives null, so it leaves no step in the history.
    if (!metadata_ || !item || item->GetNumLoops() == numLoops)
        return nullptr;
    return new PlayListItemEditAction(metadata_, item, numLoops);
}

MetadataEditor::ActionPtr MetadataEditor::CreatePlayListItemsRemoveAction(const hbe::PlayListItemList& items) const
{
    if (!metadata_)
        return nullptr;
    return new PlayListRemoveAction(metadata_, items);
}

MetadataEditor::ActionPtr MetadataEditor::CreatePlayListItemsMoveUpAction(const hbe::PlayListItemList& items) const
{
    // Whether the items can move is decided from the playlist as it is when the action is created,
    // so the action should be run before the playlist changes again. The move down works the same
    // way.
    if (!metadata_ || !metadata_->GetPlayList().CanMoveItemsUp(items))
        return nullptr;
    return new PlayListReorderAction(metadata_, items, PlayListReorderAction::kUp);
}

MetadataEditor::ActionPtr MetadataEditor::CreatePlayListItemsMoveDownAction(const hbe::PlayListItemList& items) const
{
    if (!metadata_ || !metadata_->GetPlayList().CanMoveItemsDown(items))
        return nullptr;
    return new PlayListReorderAction(metadata_, items, PlayListReorderAction::kDown);
}

MetadataEditor::ActionPtr MetadataEditor::CreatePlayListMoveItemsAction(const hbe::PlayListItemList& items,
                                                                         int32_t targetIndex) const
{
    if (!metadata_ || items.empty())
        return nullptr;
    return new PlayListMoveItemsAction(metadata_, items, targetIndex);
}

// ---- Redaction

MetadataEditor::ActionPtr MetadataEditor::CreateMetadataRedactAction() const
{
    if (!metadata_)
        return nullptr;
    const zvcore::UTF16String name =
        GetLocString("$$$/app/MetadataEditor/ClearMetadataOnSaveAs=Clear Metadata on Save As");
    // With no markers to delete, this action is returned alone. Otherwise it becomes the first
    // step of a group with the same name, so the user sees one entry in both cases.
    const ActionPtr clearXmp = new XmpReplaceAction(metadata_, std::string(), name);
    if (const auto container = metadata_->GetMarkerContainer()) {
        const hbe::MarkerList markers = container->GetAllMarkers();
        if (!markers.empty())
            if (const auto deleteMarkers = CreateMarkerDeleteAction(markers)) {
                boost::intrusive_ptr<zvundo::MultiAction> group = new zvundo::MultiAction(name);
                group->AddAction(clearXmp);
                group->AddAction(deleteMarkers);
                group->SetActionType(kHistoryActionType_Metadata);
                return group;
            }
    }
    return clearXmp;
}

// ---- Time edits

MetadataEditor::ActionPtr MetadataEditor::CreateReplaceTimeAction(int64_t start, int64_t oldLength, int64_t newLength,
                                                                   int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    if (oldLength < 0 || newLength < 0) {
        TraceEditor("a time edit with a negative length gives no marker action");
        return nullptr;
    }
    // Nothing removed and nothing put in: nothing follows.
    if (oldLength == 0 && newLength == 0)
        return nullptr;
    // Positive when the file gets shorter: deleting 50 samples gives 50, inserting 50 gives -50,
    // and replacing 50 by 80 gives -30. The steps below use this one signed value for both
    // directions.
    const int64_t change = Sub(oldLength, newLength); // samples the audio after the span moves left
    boost::intrusive_ptr<zvundo::MultiAction> group = new zvundo::MultiAction(zvcore::UTF16String());

    // An edit at the first sample that changes the length moves the file's start in time.
    if (start == 0 && oldLength != newLength)
        if (const auto xmp = metadata_->GetXmpMetadata()) {
            int64_t timeReference = 0;
            // Removing samples at the head makes the file begin later, so the reference grows:
            // 48000 becomes 49000 when 1000 samples are deleted and 47000 when 1000 are inserted.
            // It is held at 0, as an insertion may be longer than the reference.
            if (xmp->GetBwfTimeOffset(timeReference))
                group->AddAction(new BwfEditAction(metadata_, std::max<int64_t>(0, Add(timeReference, change))));
        }

    if (const auto container = metadata_->GetMarkerContainer()) {
        SpanGroups groups(*container, start, oldLength);
        // Points at B belong to the audio that follows the span, so they move with it.
        Append(groups.after, groups.atEnd);
        // A range that covers exactly the span is resized along with its audio if something
        // replaces it, and deleted if nothing does.
        Append(newLength != 0 ? groups.spanning : groups.inside, groups.exact);
        // These get their start set first, then move with the rest.
        Append(groups.after, groups.overlapEnd);

        if (!groups.inside.empty())
            group->AddAction(CreateMarkerDeleteAction(groups.inside));
        // The start is set ahead of the shift so that the two together end at A. When 50 samples
        // are deleted at 100, a range from 120 to 200 first gets the start 150; the shift by 50
        // then puts it at 100, on the audio that remained. This step has to stay before the shift.
        if (!groups.overlapEnd.empty())
            group->AddAction(CreateMarkerStartPointSetAction(groups.overlapEnd, Add(start, change), sampleRate));
        if (!groups.after.empty())
            group->AddAction(CreateMarkerShiftLeftAction(groups.after, change, sampleRate));
        // A range around the span keeps its start and only changes length: 60 to 200 has 140
        // samples, and deleting 50 of them leaves 90.
        if (!groups.spanning.empty())
            group->AddAction(CreateMarkerDecreaseDurationAction(groups.spanning, change, sampleRate));
        // The part of these ranges within the span is lost, so they now end at A, whatever the
        // length of the replacement.
        if (!groups.overlapStart.empty())
            group->AddAction(CreateMarkerEndPointSetAction(groups.overlapStart, start, sampleRate));
    }
    if (group->empty())
        return nullptr;
    return group;
}

MetadataEditor::ActionPtr MetadataEditor::CreateDeleteTimeAction(int64_t start, int64_t length, int32_t sampleRate) const
{
    // A deletion is a replacement by nothing, so ranges that cover exactly the deleted span are
    // removed with it.
    return CreateReplaceTimeAction(start, length, 0, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateInsertTimeAction(int64_t start, int64_t length, int32_t sampleRate) const
{
    // An insertion replaces an empty span. No marker can then lie inside or overlap an edge, so
    // markers are only shifted or lengthened.
    return CreateReplaceTimeAction(start, 0, length, sampleRate);
}

MetadataEditor::ActionPtr MetadataEditor::CreateCropAction(int64_t keptStart, int64_t keptLength, int64_t tailLength,
                                                            int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    // Both from the markers as they are now. The tail goes first, so the head deletion's shift
    // meets the tail's markers already deleted and passes over them, on redo and undo alike.
    const ActionPtr head = CreateDeleteTimeAction(0, keptStart, sampleRate);
    // Positions are those before the crop. Keeping 300 samples from 200 on in a file of 1000
    // deletes 200 at 0 and 500 at 500. With the tail deleted first, the head deletion does not
    // move the tail's start before it is used.
    const ActionPtr tail = CreateDeleteTimeAction(Add(keptStart, keptLength), tailLength, sampleRate);
    if (head && tail) {
        boost::intrusive_ptr<zvundo::MultiAction> group = new zvundo::MultiAction(zvcore::UTF16String());
        group->AddAction(tail);
        group->AddAction(head);
        return group;
    }
    // Either part may be null, for example the head when the kept part begins at 0. If both are
    // null, so is the result.
    return head ? head : tail;
}

// Unlike a replacement, a stretch deletes no marker: those in the span move in proportion, and
// those behind it move by the change in length. The time reference is not touched here;
// CreateResampleAction adds that step itself.
MetadataEditor::ActionPtr MetadataEditor::CreateStretchTimeAction(int64_t start, int64_t oldLength, int64_t newLength,
                                                                   int32_t sampleRate) const
{
    if (!metadata_ || oldLength == newLength)
        return nullptr;
    const auto container = metadata_->GetMarkerContainer();
    if (!container)
        return nullptr;
    if (oldLength < 0 || newLength < 0) {
        TraceEditor("a stretch with a negative length gives no marker action");
        return nullptr;
    }
    // Converts a distance from the old length to the new one, treating the two as if they were
    // sample rates. It is not called for an oldLength of 0, because an empty span leaves the three
    // groups that use it empty.
    const auto scaled = [&](int64_t x) { return hbe::UpdateValueFromSampleRateChange(x, oldLength, newLength); };
    const int64_t change = Sub(oldLength, newLength);

    SpanGroups groups(*container, start, oldLength);
    Append(groups.after, groups.atEnd);
    // A range covering exactly the span keeps its start and takes on the new length, the same
    // treatment as a range around the span.
    Append(groups.spanning, groups.exact);

    boost::intrusive_ptr<zvundo::MultiAction> group = new zvundo::MultiAction(zvcore::UTF16String());
    if (!groups.after.empty())
        group->AddAction(CreateMarkerShiftLeftAction(groups.after, change, sampleRate));
    if (!groups.spanning.empty())
        group->AddAction(CreateMarkerDecreaseDurationAction(groups.spanning, change, sampleRate));
    // These need an action each, since every marker gets its own start and length. Stretching 50
    // samples at 100 to 100 samples moves a point at 120, which is 20 into the span, to 140.
    for (const auto& m : groups.inside) {
        const MarkerPtr contents = m->Clone();
        contents->SetStartAndLength(Add(start, scaled(Sub(m->GetStart(), start))), scaled(m->GetLength()), false);
        group->AddAction(CreateMarkerEditAction(m, contents, sampleRate));
    }
    // The start lies in the stretched audio and is scaled, while the end lies behind it and only
    // shifts. In the same stretch, a range from 120 to 200 becomes 140 to 250, so its length is
    // 110.
    for (const auto& m : groups.overlapEnd) {
        const int64_t newStart = Add(start, scaled(Sub(m->GetStart(), start)));
        const int64_t newEnd = Sub(Add(m->GetStart(), m->GetLength()), change);
        const MarkerPtr contents = m->Clone();
        contents->SetStartAndLength(newStart, Sub(newEnd, newStart), false);
        group->AddAction(CreateMarkerEditAction(m, contents, sampleRate));
    }
    // Here the start lies before the span and stays, and only the part within the span is scaled:
    // 90 to 120 becomes 90 to 140.
    for (const auto& m : groups.overlapStart) {
        const int64_t newEnd = Add(start, scaled(Sub(Add(m->GetStart(), m->GetLength()), start)));
        const MarkerPtr contents = m->Clone();
        contents->SetStartAndLength(m->GetStart(), Sub(newEnd, m->GetStart()), false);
        group->AddAction(CreateMarkerEditAction(m, contents, sampleRate));
    }
    if (group->empty())
        return nullptr;
    return group;
}

MetadataEditor::ActionPtr MetadataEditor::CreateResampleAction(int64_t oldLength, int64_t newLength,
                                                                bool convertTimeReference, int32_t sampleRate) const
{
    if (!metadata_)
        return nullptr;
    // The whole file is treated as the stretched span. The result may be null, for instance with
    // equal lengths or without markers to move, and the time reference is still handled below.
    const ActionPtr stretch = CreateStretchTimeAction(0, oldLength, newLength, sampleRate);
    // A length of 0 gives no ratio to convert the time reference by, so it is left as it is.
    if (convertTimeReference && oldLength != 0)
        if (const auto xmp = metadata_->GetXmpMetadata()) {
            int64_t timeReference = 0;
            if (xmp->GetBwfTimeOffset(timeReference)) {
                const ActionPtr bwf = new BwfEditAction(
                    metadata_, hbe::UpdateValueFromSampleRateChange(timeReference, oldLength, newLength));
                // A group is made only if there are two steps to hold; a single one is returned as
                // it is.
                if (!stretch)
                    return bwf;
                boost::intrusive_ptr<zvundo::MultiAction> group = new zvundo::MultiAction(zvcore::UTF16String());
                group->AddAction(stretch);
                group->AddAction(bwf);
                return group;
            }
        }
    return stretch;
}

} // namespace app
