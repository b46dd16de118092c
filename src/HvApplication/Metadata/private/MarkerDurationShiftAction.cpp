/*
 * Lengthens or shortens each marker of a list by a fixed amount while its start stays put. Redo
 * and undo share one routine and differ in the sign of the change, so no old lengths are stored.
 * After the lengths change, redo has the container apply its marker-type rules, and both
 * directions then report each marker as changed.
 */
#include "Metadata/MarkerDurationShiftAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/private/SampleArithmetic.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/MarkerContainer.h"

namespace app {

MarkerDurationShiftAction::MarkerDurationShiftAction(boost::intrusive_ptr<Metadata> metadata, ActionType type,
                                                     hbe::MarkerList markers, int64_t amount, int32_t sampleRate)
    : PlaybackSafeAction(true, false,
                         GetLocString("$$$/app/MarkerDurationShiftAction/Name=Adjust Marker Duration")),
      metadata_(std::move(metadata)), type_(type), markers_(std::move(markers)), amount_(amount),
      sampleRate_(sampleRate)
{
    SetActionType(kHistoryActionType_Markers);
}

MarkerDurationShiftAction::~MarkerDurationShiftAction() = default;

void MarkerDurationShiftAction::Change(int64_t delta)
{
    for (const auto& marker : markers_)
        if (marker)
            marker->SetStartAndLength(marker->GetStart(), metadataarith::Add(marker->GetLength(), delta), false);
}

void MarkerDurationShiftAction::RedoSelf()
{
    const auto container = metadata_ ? metadata_->GetMarkerContainer() : nullptr;
    if (!container || (type_ != kIncrease && type_ != kDecrease))
        return;
    // Decreasing by 200 takes a length of 500 to 300, and undo adds the 200 again. A type that is
    // neither increase nor decrease has already returned above.
    Change(type_ == kIncrease ? amount_ : metadataarith::Negate(amount_));
    // The rules run over the new lengths, before listeners hear of the change.
    container->EnforceMarkerTypeRulesIfNeeded(sampleRate_);
    for (const auto& marker : markers_)
        container->NotifyMarkerChanged(marker);
}

void MarkerDurationShiftAction::UndoSelf()
{
    const auto container = metadata_ ? metadata_->GetMarkerContainer() : nullptr;
    if (!container || (type_ != kIncrease && type_ != kDecrease))
        return;
    Change(type_ == kIncrease ? metadataarith::Negate(amount_) : amount_);
    for (const auto& marker : markers_)
        container->NotifyMarkerChanged(marker);
}

} // namespace app
