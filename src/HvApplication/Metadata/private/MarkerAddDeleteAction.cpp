/*
 * Adds a list of markers to the metadata's container or deletes them from it, with undo doing the
 * reverse through the same two container calls. A delete also has to save the playlist items that
 * refer to the markers, since they vanish along with them: redo records the items and their
 * positions before the removal, and undo inserts them again after the markers are back. Without a
 * metadata or a container both directions do nothing.
 */
#include "Metadata/MarkerAddDeleteAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"

namespace app {

namespace {

// Picks the history text from the operation, the marker kind and the count. Cue and CD-track kinds
// have their own wording, and any other kind falls to the general one. Two or more markers give
// the plural, so a list of one, or an empty one, reads as singular.
const char* NameKey(MarkerAddDeleteAction::ActionType type, uint32_t kind, size_t count)
{
    const bool plural = count >= 2;
    if (type == MarkerAddDeleteAction::kDelete) {
        if (kind == hbe::kMarkerType_Cue)
            return plural ? "$$$/app/MarkerAddDeleteAction/DeleteCueNamePlural=Delete Cue Markers"
                          : "$$$/app/MarkerAddDeleteAction/DeleteCueNameSingular=Delete Cue Marker";
        if (kind == hbe::kMarkerType_Track)
            return plural ? "$$$/app/MarkerAddDeleteAction/DeleteCDTrackNamePlural=Delete CD Track Markers"
                          : "$$$/app/MarkerAddDeleteAction/DeleteCDTrackNameSingular=Delete CD Track Marker";
        return plural ? "$$$/app/MarkerAddDeleteAction/DeleteNamePlural=Delete Markers"
                      : "$$$/app/MarkerAddDeleteAction/DeleteNameSingular=Delete Marker";
    }
    if (kind == hbe::kMarkerType_Cue)
        return plural ? "$$$/app/MarkerAddDeleteAction/AddCueNamePlural=Add Cue Markers"
                      : "$$$/app/MarkerAddDeleteAction/AddCueNameSingular=Add Cue Marker";
    if (kind == hbe::kMarkerType_Track)
        return plural ? "$$$/app/MarkerAddDeleteAction/AddCDTrackNamePlural=Add CD Track Markers"
                      : "$$$/app/MarkerAddDeleteAction/AddCDTrackNameSingular=Add CD Track Marker";
    return plural ? "$$$/app/MarkerAddDeleteAction/AddNamePlural=Add Markers"
                  : "$$$/app/MarkerAddDeleteAction/AddNameSingular=Add Marker";
}

} // namespace

MarkerAddDeleteAction::MarkerAddDeleteAction(boost::intrusive_ptr<Metadata> metadata, ActionType type,
                                             hbe::MarkerList markers, uint32_t markerKind)
    : PlaybackSafeAction(true, false, GetLocString(NameKey(type, markerKind, markers.size()))),
      metadata_(std::move(metadata)), type_(type), markers_(std::move(markers))
{
    SetActionType(kHistoryActionType_Markers);
}

MarkerAddDeleteAction::~MarkerAddDeleteAction() = default;

void MarkerAddDeleteAction::RedoSelf()
{
    const auto container = metadata_ ? metadata_->GetMarkerContainer() : nullptr;
    if (!container)
        return;
    if (type_ == kAdd) {
        // An add needs no playlist backup, because undo removes the very markers that this line
        // puts in.
        container->AddMarkers(markers_);
    } else if (type_ == kDelete) {
        // The container takes the markers' items out of the playlist with them.
        BackupPlayListItems();
        container->RemoveMarkers(markers_);
    }
}

void MarkerAddDeleteAction::UndoSelf()
{
    const auto container = metadata_ ? metadata_->GetMarkerContainer() : nullptr;
    if (!container)
        return;
    if (type_ == kAdd) {
        container->RemoveMarkers(markers_);
    } else if (type_ == kDelete) {
        // The markers return before their items, so that the items never stand in the playlist for
        // markers the container does not hold.
        container->AddMarkers(markers_);
        RestorePlayListItems();
    }
}

void MarkerAddDeleteAction::BackupPlayListItems()
{
    // The map is taken once, on the first redo, and serves every later undo. That fits because
    // undo restores the state from which the next redo starts.
    if (backedUp_ || !metadata_)
        return;
    playlistBackup_ = metadata_->GetPlayList().CreateIndexedPlayListMapFromMarkers(markers_);
    backedUp_ = true;
}

void MarkerAddDeleteAction::RestorePlayListItems()
{
    if (metadata_)
        metadata_->GetPlayList().InsertIndexedPlayListItems(playlistBackup_);
}

} // namespace app
