#pragma once
// Gives one playlist item a new loop count.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"

namespace hbe {
class PlayListItem;
}

namespace app {

class Metadata;

class PlayListItemEditAction : public PlaybackSafeAction {
public:
    /// Reads the item's loop count now, for undo.
    PlayListItemEditAction(boost::intrusive_ptr<Metadata> metadata, boost::intrusive_ptr<hbe::PlayListItem> item,
                           uint32_t newNumLoops);
    ~PlayListItemEditAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    boost::intrusive_ptr<hbe::PlayListItem> item_;
    uint32_t oldNumLoops_;
    uint32_t newNumLoops_;
};

} // namespace app
