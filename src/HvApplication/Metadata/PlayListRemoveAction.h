#pragma once
// Takes items out of a file's playlist; undo puts each back at the position it had.

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/PlayListItem.h"

namespace app {

class Metadata;

class PlayListRemoveAction : public PlaybackSafeAction {
public:
    PlayListRemoveAction(boost::intrusive_ptr<Metadata> metadata, hbe::PlayListItemList items);
    ~PlayListRemoveAction() override;

protected:
    /// The first redo records where the items are.
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    hbe::PlayListItemList items_;
    hbe::IndexedPlayListMap map_;
    bool built_ = false;
};

} // namespace app
