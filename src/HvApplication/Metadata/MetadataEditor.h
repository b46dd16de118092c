#pragma once
// The factory of the undoable edits of one metadata's markers and playlist, of the clearing of its
// metadata on Save As, and of the marker adjustments that go with time edits of the audio. It
// changes nothing itself: each operation gives a new, unperformed action that the caller performs,
// groups or posts, or null when the request would change nothing (callers test for null). An
// editor without metadata gives null from every operation. Main thread only.
//
// Positions, lengths and amounts are sample counts at the document's sample rate; the sample rate
// goes to the back end's marker-type rules.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "hbe/Marker.h"
#include "hbe/PlayListItem.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvundo/Action.h"

namespace app {

class Metadata;

class MetadataEditor : public zvcore::utility::RefCountedObject {
public:
    using ActionPtr = boost::intrusive_ptr<zvundo::Action>;
    using MarkerPtr = boost::intrusive_ptr<hbe::Marker>;
    using ItemPtr = boost::intrusive_ptr<hbe::PlayListItem>;

    /// Holds `metadata` for its whole life.
    explicit MetadataEditor(boost::intrusive_ptr<Metadata> metadata);
    ~MetadataEditor() override;
    MetadataEditor(const MetadataEditor&) = delete;
    MetadataEditor& operator=(const MetadataEditor&) = delete;

    static boost::intrusive_ptr<MetadataEditor> Create(const boost::intrusive_ptr<Metadata>& metadata);

    // Markers.
    /// CD-track markers get the marker-type rules at once (undo does not take that back); the
    /// others when the action runs.
    ActionPtr CreateMarkerAddAction(const hbe::MarkerList& markers, int32_t sampleRate) const;
    ActionPtr CreateMarkerAddAction(const MarkerPtr& marker, int32_t sampleRate) const;
    /// An empty list still gives an action, which changes nothing.
    ActionPtr CreateMarkerDeleteAction(const hbe::MarkerList& markers) const;
    ActionPtr CreateMarkerDeleteAction(const MarkerPtr& marker) const;
    /// Deletes every marker; null when there is none.
    ActionPtr CreateMarkerClearAction() const;
    ActionPtr CreateMarkerEditNameAction(const MarkerPtr& marker, const zvcore::UTF16String& name) const;
    ActionPtr CreateMarkerEditDescriptionAction(const MarkerPtr& marker, const zvcore::UTF16String& description) const;
    ActionPtr CreateMarkerEditTypeAction(const MarkerPtr& marker, hbe::MarkerType type, int32_t sampleRate) const;
    /// A group "Edit Markers" of the markers that change; it may hold no action.
    ActionPtr CreateMarkersEditTypeAction(const hbe::MarkerList& markers, hbe::MarkerType type,
                                          int32_t sampleRate) const;
    /// "Edit Marker" when the start stays, "Move Marker" when it changes.
    ActionPtr CreateMarkerMoveAction(const MarkerPtr& marker, int64_t start, int64_t length, int32_t sampleRate) const;
    /// For a marker already moved interactively: the history entry from the old place to the new.
    ActionPtr CreateMarkerMoveAction(const MarkerPtr& marker, int64_t newStart, int64_t newLength, int64_t oldStart,
                                     int64_t oldLength, int32_t sampleRate) const;
    /// Two markers become one range from the first start to the second's end; three or more become
    /// ranges that each reach the next marker's start, the last kept only when it is a range.
    ActionPtr CreateMarkerMergeAction(const hbe::MarkerList& markers, int32_t sampleRate) const;

    // Playlist. A playlist index of -1 means after the last item.
    /// One item per range among the markers; null when there is none.
    ActionPtr CreatePlayListItemsAddAction(const hbe::MarkerList& markers, int32_t index) const;
    ActionPtr CreatePlayListItemsAddAction(const hbe::PlayListItemList& items, int32_t index) const;
    ActionPtr CreatePlayListItemEditAction(const ItemPtr& item, uint32_t numLoops) const;
    ActionPtr CreatePlayListItemsRemoveAction(const hbe::PlayListItemList& items) const;
    ActionPtr CreatePlayListItemsMoveUpAction(const hbe::PlayListItemList& items) const;
    ActionPtr CreatePlayListItemsMoveDownAction(const hbe::PlayListItemList& items) const;
    ActionPtr CreatePlayListMoveItemsAction(const hbe::PlayListItemList& items, int32_t targetIndex) const;

    /// Clears the packet and deletes the markers, for a copy saved without its metadata; the other
    /// resources stay.
    ActionPtr CreateMetadataRedactAction() const;

    // Time edits of the audio. Each gives one group (no name, no action type: the edit's are the
    // caller's) to join to the audio edit, so markers and the time reference follow the audio and
    // undo with it; null when nothing follows. An edit at sample 0 that changes the length moves
    // the time reference the other way.
    /// The span from `start` of `oldLength` samples is replaced by `newLength` samples.
    ActionPtr CreateReplaceTimeAction(int64_t start, int64_t oldLength, int64_t newLength, int32_t sampleRate) const;
    ActionPtr CreateDeleteTimeAction(int64_t start, int64_t length, int32_t sampleRate) const;
    ActionPtr CreateInsertTimeAction(int64_t start, int64_t length, int32_t sampleRate) const;
    /// Keeps `keptLength` samples from `keptStart`: the tail from the kept end (`tailLength`
    /// samples, the whole duration will do) is deleted first, then the head.
    ActionPtr CreateCropAction(int64_t keptStart, int64_t keptLength, int64_t tailLength, int32_t sampleRate) const;
    /// The span from `start` of `oldLength` samples is stretched to `newLength`.
    ActionPtr CreateStretchTimeAction(int64_t start, int64_t oldLength, int64_t newLength, int32_t sampleRate) const;
    /// The whole file changes length; with `convertTimeReference` the time reference scales too.
    ActionPtr CreateResampleAction(int64_t oldLength, int64_t newLength, bool convertTimeReference,
                                   int32_t sampleRate) const;

protected:
    // The steps the merge and the time edits are made of; sequence edits call them too.
    /// Kind edit when the start stays, move when it changes; the two-marker form copies the marker
    /// as its old contents.
    ActionPtr CreateMarkerEditAction(const MarkerPtr& marker, const MarkerPtr& newContents, const MarkerPtr& oldContents,
                                     int32_t sampleRate) const;
    ActionPtr CreateMarkerEditAction(const MarkerPtr& marker, const MarkerPtr& newContents, int32_t sampleRate) const;
    ActionPtr CreateMarkerShiftLeftAction(const hbe::MarkerList& markers, int64_t amount, int32_t sampleRate) const;
    ActionPtr CreateMarkerShiftRightAction(const hbe::MarkerList& markers, int64_t amount, int32_t sampleRate) const;
    ActionPtr CreateMarkerIncreaseDurationAction(const hbe::MarkerList& markers, int64_t amount,
                                                 int32_t sampleRate) const;
    ActionPtr CreateMarkerDecreaseDurationAction(const hbe::MarkerList& markers, int64_t amount,
                                                 int32_t sampleRate) const;
    ActionPtr CreateMarkerStartPointSetAction(const hbe::MarkerList& markers, int64_t position,
                                              int32_t sampleRate) const;
    ActionPtr CreateMarkerEndPointSetAction(const hbe::MarkerList& markers, int64_t position, int32_t sampleRate) const;

private:
    boost::intrusive_ptr<Metadata> metadata_;
};

} // namespace app
