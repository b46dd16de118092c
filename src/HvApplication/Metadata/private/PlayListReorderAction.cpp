/*
 * Undoably moves chosen playlist items up or down. The first redo records their indices in a map
 * that serves both ways: redo takes the items to move from it, and undo hands it to
 * ReorderIndexedPlayListItems to put them back where they stood.
 */
#include "Metadata/PlayListReorderAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/PlayList.h"

namespace app {

PlayListReorderAction::PlayListReorderAction(boost::intrusive_ptr<Metadata> metadata, hbe::PlayListItemList items,
                                             ActionType direction)
    : PlaybackSafeAction(true, false, GetLocString("$$$/app/PlayListReorderAction/Name=Change Playlist Order")),
      metadata_(std::move(metadata)), items_(std::move(items)), direction_(direction)
{
    SetActionType(kHistoryActionType_Markers);
}

PlayListReorderAction::~PlayListReorderAction() = default;

void PlayListReorderAction::RedoSelf()
{
    if (!metadata_)
        return;
    hbe::PlayList& playlist = metadata_->GetPlayList();
    // Recorded before the move and only once, so undo keeps the indices from before the change.
    if (!built_) {
        oldMap_ = playlist.CreateIndexedPlayListMapFromPlayListItems(items_);
        built_ = true;
    }
    const hbe::PlayListItemList ordered = hbe::PlayList::IndexedPlayListMapToPlayListItemVector(oldMap_);
    // Any direction other than kUp moves the items down.
    if (direction_ != kUp)
        playlist.MoveItemsDown(ordered);
    else
        playlist.MoveItemsUp(ordered);
}

void PlayListReorderAction::UndoSelf()
{
    if (metadata_)
        metadata_->GetPlayList().ReorderIndexedPlayListItems(oldMap_);
}

} // namespace app
