/*
 * Undoably changes the loop count of one playlist item. The old count is read when the action is
 * made; redo and undo write the new or old count straight to the item, and do nothing when there
 * is none.
 */
#include "Metadata/PlayListItemEditAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/PlayListItem.h"

namespace app {

// oldNumLoops_ reads the member because the parameter is moved into it, so item_ must stay
// declared ahead of oldNumLoops_ in the class.
PlayListItemEditAction::PlayListItemEditAction(boost::intrusive_ptr<Metadata> metadata,
                                               boost::intrusive_ptr<hbe::PlayListItem> item, uint32_t newNumLoops)
    : PlaybackSafeAction(true, false, GetLocString("$$$/app/PlayListItemEditAction/Name=Edit Playlist Item")),
      metadata_(std::move(metadata)), item_(std::move(item)), oldNumLoops_(item_ ? item_->GetNumLoops() : 0),
      newNumLoops_(newNumLoops)
{
    SetActionType(kHistoryActionType_Markers);
}

PlayListItemEditAction::~PlayListItemEditAction() = default;

void PlayListItemEditAction::RedoSelf()
{
    if (item_)
        item_->SetNumLoops(newNumLoops_);
}

void PlayListItemEditAction::UndoSelf()
{
    if (item_)
        item_->SetNumLoops(oldNumLoops_);
}

} // namespace app
