/*
 * Replaces the contents of one marker with a prepared copy, and undo puts the old contents back.
 * The marker object itself stays the same, so whatever refers to it remains valid. When the edit
 * turns a range into a point, the playlist items made from the marker are removed by a nested
 * action, which is created on the first redo and then redone and undone along with this one.
 */
#include "Metadata/MarkerEditAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/PlayListRemoveAction.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/MarkerContainer.h"
#include "hbe/PlayList.h"

namespace app {

namespace {

zvcore::UTF16String Name(MarkerEditAction::ActionType type)
{
    return GetLocString(type == MarkerEditAction::kEdit ? "$$$/app/MarkerEditAction/EditMarker=Edit Marker"
                                                        : "$$$/app/MarkerEditAction/MoveMarker=Move Marker");
}

} // namespace

MarkerEditAction::MarkerEditAction(boost::intrusive_ptr<Metadata> metadata, boost::intrusive_ptr<hbe::Marker> marker,
                                   boost::intrusive_ptr<hbe::Marker> newContents,
                                   boost::intrusive_ptr<hbe::Marker> oldContents, ActionType type, int32_t sampleRate)
    : PlaybackSafeAction(true, false, Name(type)), metadata_(std::move(metadata)), marker_(std::move(marker)),
      oldContents_(std::move(oldContents)), newContents_(std::move(newContents)), sampleRate_(sampleRate)
{
    SetActionType(kHistoryActionType_Markers);
}

// Clones the marker as it is now, so this form must be built before the marker is altered. The
// marker is copied rather than moved into the call because argument order is unspecified, and a
// move could empty it before the clone is taken.
MarkerEditAction::MarkerEditAction(boost::intrusive_ptr<Metadata> metadata, boost::intrusive_ptr<hbe::Marker> marker,
                                   boost::intrusive_ptr<hbe::Marker> newContents, ActionType type, int32_t sampleRate)
    : MarkerEditAction(std::move(metadata), marker, std::move(newContents), marker ? marker->Clone() : nullptr, type,
                       sampleRate)
{
}

MarkerEditAction::~MarkerEditAction() = default;

void MarkerEditAction::RedoSelf()
{
    if (!metadata_ || !metadata_->GetMarkerContainer() || !marker_)
        return;
    if (firstRedo_) {
        firstRedo_ = false;
        // Only the step from range to non-range costs the marker its playlist items. The
        // comparison uses the stored contents, not the live marker, which may already have been
        // changed interactively.
        if (oldContents_ && oldContents_->IsRange() && newContents_ && !newContents_->IsRange()) {
            const hbe::PlayListItemList items = metadata_->GetPlayList().FindPlayListItemsFromMarkers({marker_});
            if (!items.empty())
                playlistRemoval_ = new PlayListRemoveAction(metadata_, items);
        }
    }
    marker_->SetContents(newContents_);
    // A sample rate of zero or less skips the type rules and leaves the new contents exactly as
    // given.
    if (sampleRate_ > 0)
        marker_->EnforceMarkerTypeRulesIfNeeded(sampleRate_);
    if (playlistRemoval_)
        playlistRemoval_->Redo();
    metadata_->GetMarkerContainer()->NotifyMarkerChanged(marker_);
}

void MarkerEditAction::UndoSelf()
{
    if (!metadata_ || !metadata_->GetMarkerContainer() || !marker_)
        return;
    // The marker becomes a range again before its playlist items are put back.
    marker_->SetContents(oldContents_);
    if (playlistRemoval_)
        playlistRemoval_->Undo();
    metadata_->GetMarkerContainer()->NotifyMarkerChanged(marker_);
}

} // namespace app
