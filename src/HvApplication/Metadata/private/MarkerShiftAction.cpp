/*
 * Shifts a list of markers left or right by a fixed amount, leaving the position arithmetic to the
 * container. Undo shifts by the same amount the other way, so no old positions are kept. Redo goes
 * on to apply the marker-type rules to the shifted markers, and both directions end by reporting
 * each listed marker as changed.
 */
#include "Metadata/MarkerShiftAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/MarkerContainer.h"

namespace app {

MarkerShiftAction::MarkerShiftAction(boost::intrusive_ptr<Metadata> metadata, ActionType type,
                                     hbe::MarkerList markers, int64_t amount, int32_t sampleRate)
    : PlaybackSafeAction(true, false, GetLocString("$$$/app/MarkerShfitAction/Name=Shift Markers")),
      metadata_(std::move(metadata)), type_(type), markers_(std::move(markers)), amount_(amount),
      sampleRate_(sampleRate)
{
    SetActionType(kHistoryActionType_Markers);
}

MarkerShiftAction::~MarkerShiftAction() = default;

// Markers that are no longer in the container (deleted by an earlier action of the same edit) are
// passed over by the container, on redo and undo alike.
void MarkerShiftAction::Shift(bool left)
{
    const auto container = metadata_ ? metadata_->GetMarkerContainer() : nullptr;
    if (!container)
        return;
    if (left)
        container->ShiftMarkersLeft(markers_, amount_);
    else
        container->ShiftMarkersRight(markers_, amount_);
}

void MarkerShiftAction::RedoSelf()
{
    // A type other than left or right must stop here, since the flag passed below would otherwise
    // treat it as a right shift.
    if (type_ != kLeft && type_ != kRight)
        return;
    Shift(type_ == kLeft);
    if (const auto container = metadata_ ? metadata_->GetMarkerContainer() : nullptr) {
        container->EnforceMarkerTypeRulesIfNeeded(sampleRate_);
        NotifyChanged(*container);
    }
}

void MarkerShiftAction::UndoSelf()
{
    if (type_ != kLeft && type_ != kRight)
        return;
    // The guard above leaves two types, so "not left" means the action shifted right and undo has
    // to go left only then.
    Shift(type_ != kLeft);
    if (const auto container = metadata_ ? metadata_->GetMarkerContainer() : nullptr)
        NotifyChanged(*container);
}

void MarkerShiftAction::NotifyChanged(hbe::MarkerContainer& container) const
{
    for (const auto& marker : markers_)
        container.NotifyMarkerChanged(marker);
}

} // namespace app
