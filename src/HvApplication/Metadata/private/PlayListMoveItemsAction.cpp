/*
 * Undoably moves chosen playlist items to a target position as one block. The first redo records
 * where the items stand and works out where they go; both maps are then kept, so later redos and
 * undos switch between the same two layouts.
 */
#include "Metadata/PlayListMoveItemsAction.h"

#include <algorithm>

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/PlayList.h"

namespace app {

PlayListMoveItemsAction::PlayListMoveItemsAction(boost::intrusive_ptr<Metadata> metadata, hbe::PlayListItemList items,
                                                 int32_t targetIndex)
    : PlaybackSafeAction(true, false, GetLocString("$$$/app/PlayListReorderAction/Name=Change Playlist Order")),
      metadata_(std::move(metadata)), items_(std::move(items)), targetIndex_(targetIndex)
{
    SetActionType(kHistoryActionType_Markers);
}

PlayListMoveItemsAction::~PlayListMoveItemsAction() = default;

void PlayListMoveItemsAction::RedoSelf()
{
    if (!metadata_)
        return;
    hbe::PlayList& playlist = metadata_->GetPlayList();
    if (!built_) {
        oldMap_ = playlist.CreateIndexedPlayListMapFromPlayListItems(items_);
        const int size = static_cast<int>(playlist.Size());
        // Only -1 means the end: other negative values go to the front, and a target past the end
        // is cut to the size.
        int target = targetIndex_ == -1 ? size : std::clamp<int>(targetIndex_, 0, size);
        // Count the target among the items that stay.
        const int original = target;
        // Moving items 1 and 3 to target 4 counts both, so target drops to 2 and the new keys are
        // 2 and 3. Comparing with the shrinking target instead of original would miss item 3.
        for (const auto& entry : oldMap_)
            if (entry.first < original)
                --target;
        // The map is ordered by old position, so the moved items keep their playlist order.
        for (const auto& entry : oldMap_)
            newMap_[target++] = entry.second;
        built_ = true;
    }
    playlist.ReorderIndexedPlayListItems(newMap_);
}

void PlayListMoveItemsAction::UndoSelf()
{
    if (metadata_)
        metadata_->GetPlayList().ReorderIndexedPlayListItems(oldMap_);
}

} // namespace app
