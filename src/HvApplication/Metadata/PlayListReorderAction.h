#pragma once
// Moves playlist items one place up or down, as the playlist's own rules allow.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/PlayListItem.h"

namespace app {

class Metadata;

class PlayListReorderAction : public PlaybackSafeAction {
public:
    /// Any value other than kUp moves down.
    enum ActionType : int32_t { kUp = 0, kDown = 1 };

    PlayListReorderAction(boost::intrusive_ptr<Metadata> metadata, hbe::PlayListItemList items, ActionType direction);
    ~PlayListReorderAction() override;

protected:
    /// The first redo records where the items are.
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    hbe::PlayListItemList items_;
    hbe::IndexedPlayListMap oldMap_;
    ActionType direction_;
    bool built_ = false;
};

} // namespace app
