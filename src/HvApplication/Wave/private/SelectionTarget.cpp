// What the commands over the selection start from.
#include "SelectionTarget.h"

#include "Asset/WaveAsset.h"

namespace app {

std::optional<SelectionTarget> GatherSelectionTarget(WaveDocument& document, EmptySelection empty,
                                                     ActionRegion region)
{
    const boost::intrusive_ptr<WaveAsset> asset = document.GetWaveAsset();
    if (!asset)
        return std::nullopt;
    // This comes before the range is read, so the lines below see the new selection. An empty file
    // still gives length 0 and ends further down.
    if (empty == EmptySelection::SelectsWholeFile && document.GetSelectionLength() == 0)
        document.SetTimeSelection(0, asset->GetDuration(), kCTISync_Always, true);
    SelectionTarget target;
    target.start = document.GetSelectionLeft();
    target.length = document.GetSelectionLength();
    if (empty == EmptySelection::MeansWholeFile && target.length == 0) {
        target.start = 0;
        target.length = asset->GetDuration();
    }
    if (target.length == 0 && empty != EmptySelection::IsKept)
        return std::nullopt;
    document.GetSelectedChannelGroup(target.group);
    // False asks for the main sequence, not the preview.
    target.sequence = asset->GetAudioSourceSequence(false);
    if (target.group.empty() || !target.sequence)
        return std::nullopt;
    // Set only after every check has passed, so a command that ends early leaves the action region
    // alone, though the whole file may have become selected.
    if (region == ActionRegion::Set)
        document.SetActionRegion(target.start, target.length);
    return target;
}

} // namespace app
