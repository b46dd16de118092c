#pragma once
// Moves a set of playlist items to one place, keeping their playlist order.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/PlayListItem.h"

namespace app {

class Metadata;

class PlayListMoveItemsAction : public PlaybackSafeAction {
public:
    /// `targetIndex` counts positions of the playlist as it is, -1 meaning after the last item;
    /// other values outside 0 .. size are taken as the nearest end.
    PlayListMoveItemsAction(boost::intrusive_ptr<Metadata> metadata, hbe::PlayListItemList items, int32_t targetIndex);
    ~PlayListMoveItemsAction() override;

protected:
    /// The first redo records the old positions and works out the new ones.
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    hbe::PlayListItemList items_;
    hbe::IndexedPlayListMap oldMap_;
    hbe::IndexedPlayListMap newMap_;
    int32_t targetIndex_;
    bool built_ = false;
};

} // namespace app
