// The names of a session's output channels, its marker container, and the navigation spots,
// which for a session also stop at clip starts and ends.

#include "Multitrack/Document/MultitrackDocument.h"

#include <string>

#include "Document/SampleSpot.h"
#include "Localization/LocString.h"
#include "Metadata/Metadata.h"
#include "hbe/Clip.h"
#include "hbe/MarkerContainer.h"
#include "zvmediatypes/AudioChannelLabels.h"

namespace app {

void MultitrackDocument::GetChannelNames(std::vector<zvcore::UTF16String>& names)
{
    names.clear();
    if (!mAsset)
        return;
    hbe::AudioFormat format;
    mAsset->GetAudioFormat(format);
    for (int i = 0; i < format.GetChannelCount(); ++i) {
        const zvmediatypes::AudioChannelLabel label = format.GetChannelDescription(i);
        if (label != zvmediatypes::kAudioChannel_Unknown)
            names.push_back(zvmediatypes::AudioChannelLabelDescription(label, false));
        else
            names.push_back(GetLocString("$$$/hvi/ChannelPrefix=Channel ") + zvcore::AsciiToUTF16(std::to_string(i + 1)));
    }
}

boost::intrusive_ptr<hbe::MarkerContainer> MultitrackDocument::GetMarkerContainer()
{
    const boost::intrusive_ptr<Metadata> metadata = mAsset ? mAsset->GetMetadata() : nullptr;
    return metadata ? metadata->GetMarkerContainer() : nullptr;
}

// Clip boundaries replace the base's spot only when strictly closer, so a marker (or any other
// stop of the base) at the same distance keeps its place; of two clips the one walked first stays.
SampleSpot MultitrackDocument::GetNextSpot()
{
    SampleSpot spot = Document::GetNextSpot();
    const int64_t position = GetPlayPosition();
    int64_t best = spot.position - position;
    auto consider = [&](int64_t time, int kind) {
        if (time > position && time - position < best) {
            best = time - position;
            spot.position = time;
            spot.kind = kind;
            spot.marker = nullptr;
        }
    };
    for (const ClipPtr& clip : GetSelectableClips()) {
        consider(clip->GetStartTime(), kSpot_ClipStart);
        consider(clip->GetEndTime(), kSpot_ClipEnd);
    }
    return spot;
}

SampleSpot MultitrackDocument::GetPrevSpot()
{
    SampleSpot spot = Document::GetPrevSpot();
    const int64_t position = GetPlayPosition();
    int64_t best = position - spot.position;
    auto consider = [&](int64_t time, int kind) {
        if (time < position && position - time < best) {
            best = position - time;
            spot.position = time;
            spot.kind = kind;
            spot.marker = nullptr;
        }
    };
    for (const ClipPtr& clip : GetSelectableClips()) {
        consider(clip->GetStartTime(), kSpot_ClipStart);
        consider(clip->GetEndTime(), kSpot_ClipEnd);
    }
    return spot;
}

} // namespace app
