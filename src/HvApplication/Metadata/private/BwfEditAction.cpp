/*
 * Writes a new BWF time offset into the metadata's XMP and puts the former one back on undo. The
 * former value is read when the action first runs, not when it is built, so it reflects whatever
 * earlier actions of the same group have left.
 */
#include "Metadata/BwfEditAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/XmpMetadata.h"

namespace app {

BwfEditAction::BwfEditAction(boost::intrusive_ptr<Metadata> metadata, int64_t newTimeReference)
    : PlaybackSafeAction(true, false, GetLocString("$$$/app/BwfEditAction/EditBwf=Edit Bwf")),
      metadata_(std::move(metadata)), newTimeReference_(newTimeReference)
{
    SetActionType(kHistoryActionType_Markers);
}

BwfEditAction::~BwfEditAction() = default;

void BwfEditAction::RedoSelf()
{
    const auto xmp = metadata_ ? metadata_->GetXmpMetadata() : nullptr;
    if (!xmp)
        return;
    if (firstRedo_) {
        firstRedo_ = false;
        // With no offset present the old value counts as 0, so undo then writes 0.
        if (!xmp->GetBwfTimeOffset(oldTimeReference_))
            oldTimeReference_ = 0;
    }
    xmp->SetBwfTimeOffset(newTimeReference_);
}

void BwfEditAction::UndoSelf()
{
    const auto xmp = metadata_ ? metadata_->GetXmpMetadata() : nullptr;
    // Until a redo has read the former value there is nothing to put back.
    if (!xmp || firstRedo_)
        return;
    xmp->SetBwfTimeOffset(oldTimeReference_);
}

} // namespace app
