/*
 * Sets the end of each marker in a list to one common position, leaving the starts where they are.
 * The constructor records the lengths by list index, so it must run before the markers change, and
 * undo reads them back by the same index. Listeners are told only after the whole list has been
 * updated.
 */
#include "Metadata/MarkerEndPointSetAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/private/SampleArithmetic.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/MarkerContainer.h"

namespace app {

MarkerEndPointSetAction::MarkerEndPointSetAction(boost::intrusive_ptr<Metadata> metadata, hbe::MarkerList markers,
                                                 int64_t endPosition, int32_t sampleRate)
    : PlaybackSafeAction(true, false,
                         GetLocString("$$$/app/MarkerEndPointSetAction/Name=Adjust Marker End Point")),
      metadata_(std::move(metadata)), markers_(std::move(markers)), endPosition_(endPosition),
      sampleRate_(sampleRate)
{
    oldLengths_.reserve(markers_.size());
    // A null marker still takes a slot, which keeps the lengths aligned with the list.
    for (const auto& marker : markers_)
        oldLengths_.push_back(marker ? marker->GetLength() : 0);
    SetActionType(kHistoryActionType_Markers);
}

MarkerEndPointSetAction::~MarkerEndPointSetAction() = default;

void MarkerEndPointSetAction::RedoSelf()
{
    if (!metadata_ || !metadata_->GetMarkerContainer())
        return;
    for (const auto& marker : markers_) {
        if (!marker)
            continue;
        const int64_t start = marker->GetStart();
        // With the end at 1500, a marker starting at 1000 gets length 500. One starting at 1500 or
        // later gets length 0 instead of a negative length, and its start does not move.
        marker->SetStartAndLength(start, endPosition_ > start ? metadataarith::Sub(endPosition_, start) : 0, false);
        marker->EnforceMarkerTypeRulesIfNeeded(sampleRate_);
    }
    const auto container = metadata_->GetMarkerContainer();
    for (const auto& marker : markers_)
        container->NotifyMarkerChanged(marker);
}

void MarkerEndPointSetAction::UndoSelf()
{
    if (!metadata_ || !metadata_->GetMarkerContainer())
        return;
    for (size_t i = 0; i < markers_.size(); ++i)
        if (const auto& marker = markers_[i])
            marker->SetStartAndLength(marker->GetStart(), oldLengths_[i], false);
    const auto container = metadata_->GetMarkerContainer();
    for (const auto& marker : markers_)
        container->NotifyMarkerChanged(marker);
}

} // namespace app
