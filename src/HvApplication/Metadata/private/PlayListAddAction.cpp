/*
 * Undoably inserts items into a playlist. Both constructors end in one index-to-item map: one
 * receives it ready, the other gets a list and a position, from which the first redo builds it.
 * Redo inserts that map and undo removes the same one, so the pair can be repeated.
 */
#include "Metadata/PlayListAddAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/PlayList.h"

namespace app {

namespace {

zvcore::UTF16String Name(size_t count)
{
    return GetLocString(count >= 2 ? "$$$/app/PlayListAddAction/NamePlural=Add Items to Playlist"
                                   : "$$$/app/PlayListAddAction/NameSingular=Add Item to Playlist");
}

} // namespace

// The base is initialised before the members, so Name counts the items before items_ takes them by
// move.
PlayListAddAction::PlayListAddAction(boost::intrusive_ptr<Metadata> metadata, hbe::PlayListItemList items,
                                     int32_t insertionIndex)
    : PlaybackSafeAction(true, false, Name(items.size())), metadata_(std::move(metadata)), items_(std::move(items)),
      insertionIndex_(insertionIndex)
{
    SetActionType(kHistoryActionType_Markers);
}

PlayListAddAction::PlayListAddAction(boost::intrusive_ptr<Metadata> metadata, hbe::IndexedPlayListMap map)
    : PlaybackSafeAction(true, false, Name(map.size())), metadata_(std::move(metadata)), map_(std::move(map)),
      mapReady_(true)
{
    SetActionType(kHistoryActionType_Markers);
}

PlayListAddAction::~PlayListAddAction() = default;

void PlayListAddAction::RedoSelf()
{
    if (!metadata_)
        return;
    hbe::PlayList& playlist = metadata_->GetPlayList();
    // The position is resolved once and kept, since a negative index depends on the playlist's
    // size at this moment. With 5 items present and index -1, two new items get keys 5 and 6.
    if (!mapReady_) {
        // -1 means after the last item; any other negative index is taken the same way, as the
        // playlist itself takes it.
        int position = insertionIndex_ < 0 ? static_cast<int>(playlist.Size()) : insertionIndex_;
        for (const auto& item : items_)
            map_[position++] = item;
        mapReady_ = true;
    }
    playlist.InsertIndexedPlayListItems(map_);
}

void PlayListAddAction::UndoSelf()
{
    if (metadata_)
        metadata_->GetPlayList().RemovePlayListItems(map_);
}

} // namespace app
