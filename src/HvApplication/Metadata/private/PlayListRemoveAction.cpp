/*
 * Undoably removes items from a playlist: redo removes an index-to-item map and undo inserts it
 * again. The items come as a plain list, so the first redo looks up their positions.
 */
#include "Metadata/PlayListRemoveAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/PlayList.h"

namespace app {

PlayListRemoveAction::PlayListRemoveAction(boost::intrusive_ptr<Metadata> metadata, hbe::PlayListItemList items)
    : PlaybackSafeAction(true, false,
                         GetLocString(items.size() >= 2
                                          ? "$$$/app/PlayListRemoveAction/NamePlural=Delete Playlist Items"
                                          : "$$$/app/PlayListRemoveAction/NameSingular=Delete Playlist Item")),
      metadata_(std::move(metadata)), items_(std::move(items))
{
    SetActionType(kHistoryActionType_Markers);
}

PlayListRemoveAction::~PlayListRemoveAction() = default;

void PlayListRemoveAction::RedoSelf()
{
    if (!metadata_)
        return;
    hbe::PlayList& playlist = metadata_->GetPlayList();
    // The positions must be read before the removal below, while the items are still in the
    // playlist, because undo needs them to put each item back. Later redos reuse the map.
    if (!built_) {
        map_ = playlist.CreateIndexedPlayListMapFromPlayListItems(items_);
        built_ = true;
    }
    playlist.RemovePlayListItems(map_);
}

void PlayListRemoveAction::UndoSelf()
{
    if (metadata_)
        metadata_->GetPlayList().InsertIndexedPlayListItems(map_);
}

} // namespace app
