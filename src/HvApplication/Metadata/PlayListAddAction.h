#pragma once
// Puts items into a file's playlist; undo takes exactly those items out again.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/PlayListItem.h"

namespace app {

class Metadata;

class PlayListAddAction : public PlaybackSafeAction {
public:
    /// The items go in, in order, from `insertionIndex` on; a negative index appends them. The
    /// positions are fixed on the first redo and kept for every later one.
    PlayListAddAction(boost::intrusive_ptr<Metadata> metadata, hbe::PlayListItemList items, int32_t insertionIndex);
    /// Each item goes in at its position of `map`, on every redo.
    PlayListAddAction(boost::intrusive_ptr<Metadata> metadata, hbe::IndexedPlayListMap map);
    ~PlayListAddAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    hbe::PlayListItemList items_;
    int32_t insertionIndex_ = 0;
    hbe::IndexedPlayListMap map_;
    bool mapReady_ = false;
};

} // namespace app
