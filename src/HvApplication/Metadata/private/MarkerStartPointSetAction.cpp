/*
 * Moves the start of each marker in a list to one common position while a range keeps its end, so
 * its length changes to match. Redo therefore overwrites both start and length, and the
 * constructor saves both by list index before anything is changed. Undo writes the saved pairs
 * back and, like redo, notifies once all markers are done.
 */
#include "Metadata/MarkerStartPointSetAction.h"

#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "Metadata/private/SampleArithmetic.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/MarkerContainer.h"

namespace app {

// The key is the start point's own; its default text is the end point's.
MarkerStartPointSetAction::MarkerStartPointSetAction(boost::intrusive_ptr<Metadata> metadata, hbe::MarkerList markers,
                                                     int64_t startPosition, int32_t sampleRate)
    : PlaybackSafeAction(true, false,
                         GetLocString("$$$/app/MarkerStartPointSetAction/Name=Adjust Marker End Point")),
      metadata_(std::move(metadata)), markers_(std::move(markers)), startPosition_(startPosition),
      sampleRate_(sampleRate)
{
    oldStarts_.reserve(markers_.size());
    oldLengths_.reserve(markers_.size());
    for (const auto& marker : markers_) {
        oldStarts_.push_back(marker ? marker->GetStart() : 0);
        oldLengths_.push_back(marker ? marker->GetLength() : 0);
    }
    SetActionType(kHistoryActionType_Markers);
}

MarkerStartPointSetAction::~MarkerStartPointSetAction() = default;

void MarkerStartPointSetAction::RedoSelf()
{
    if (!metadata_ || !metadata_->GetMarkerContainer())
        return;
    for (const auto& marker : markers_) {
        if (!marker)
            continue;
        const int64_t length = marker->GetLength();
        const int64_t end = metadataarith::Add(marker->GetStart(), length);
        // A marker at 1000 with length 500 ends at 1500: a new start of 1200 leaves length 300,
        // and one of 1600 lies past the end and gives 0. The test on the old length keeps points
        // as points, for otherwise a point at 1000 moved to 400 would become a range of 600.
        const int64_t newLength = length > 0 && startPosition_ < end ? metadataarith::Sub(end, startPosition_) : 0;
        marker->SetStartAndLength(startPosition_, newLength, false);
        marker->EnforceMarkerTypeRulesIfNeeded(sampleRate_);
    }
    const auto container = metadata_->GetMarkerContainer();
    for (const auto& marker : markers_)
        container->NotifyMarkerChanged(marker);
}

void MarkerStartPointSetAction::UndoSelf()
{
    if (!metadata_ || !metadata_->GetMarkerContainer())
        return;
    for (size_t i = 0; i < markers_.size(); ++i)
        if (const auto& marker = markers_[i])
            marker->SetStartAndLength(oldStarts_[i], oldLengths_[i], false);
    const auto container = metadata_->GetMarkerContainer();
    for (const auto& marker : markers_)
        container->NotifyMarkerChanged(marker);
}

} // namespace app
