// Clip ranges: which part of its file a clip needs, with handles, and whether that part must
// become a file of its own.

#include <algorithm>

#include "ConformSupport.h"
#include "Interchange/ExportToOMFHelper.h"
#include "SessionRecords/ClipRecords.h"
#include "SessionRecords/SessionInfoUtilities.h"

namespace app {

namespace {

/// The file's length as the clip hears it: stretched when the stretch changes the audio and
/// `longerOnly` is false or the ratio lengthens it.
int64_t StretchedLength(const session::ClipInfo& clip, int64_t fileDuration, bool longerOnly)
{
    if (!clip.stretch || !clip.stretch->parameters.IsAudioAffected())
        return fileDuration;
    const double ratio = clip.stretch->parameters.stretchRatio;
    if (longerOnly && !(ratio > 1.0))
        return fileDuration;
    return interchange::TruncateToInt64(double(fileDuration) * ratio);
}

} // namespace

ExportToOMFHelper::ClipRange ExportToOMFHelper::GetClipRange(session::ClipInfo& clip, int64_t fileDuration,
                                                             uint32_t fileChannels, bool secondPass) const
{
    using interchange::SaturatingAdd;
    using interchange::SaturatingSub;

    const int64_t length = StretchedLength(clip, fileDuration, true);
    if (!clip.looping && SaturatingAdd(clip.sourceStart, clip.duration) > length)
        clip.duration = std::max<int64_t>(SaturatingSub(length, clip.sourceStart), 0);

    ClipRange range;
    range.channelMap = clip.channelMap;
    // Whole files keep no handles, looped or not.
    const int64_t handle = mWholeFiles ? 0 : int64_t(mHandleLength);
    if (!secondPass || (!clip.looping && mWholeFiles)) {
        range.length = length;
    } else if (!clip.looping) {
        const int64_t end = SaturatingAdd(SaturatingAdd(clip.sourceStart, clip.duration), handle);
        range.start = SaturatingSub(clip.sourceStart, handle);
        if (range.start < 0) {
            range.start = 0;
        } else {
            session::OffsetEffectEnvelope(clip.volume, -range.start);
            clip.sourceStart = handle;
        }
        range.length = SaturatingSub(std::min(StretchedLength(clip, fileDuration, false), end), range.start);
    } else {
        // The loop is filled in over the clip's length with a handle either side; the selection
        // may begin before the file when the handle is longer than the offset.
        range.start = SaturatingSub(clip.sourceStart, handle);
        range.length = SaturatingAdd(clip.duration, 2 * handle);
        session::OffsetEffectEnvelope(clip.volume, -range.start);
        clip.sourceStart = handle;
    }
    range.needsOwnFile =
        !(IsDefaultClipChannelMap(range.channelMap, fileChannels) && range.start == 0 && range.length == fileDuration);
    // From the second pass on a clip plays its file's channels in order.
    if (secondPass)
        clip.channelMap.clear();
    return range;
}

bool ExportToOMFHelper::IsDefaultClipChannelMap(const ClipChannelMap& channelMap, uint32_t channelCount)
{
    if (channelMap.empty())
        return true;
    if (channelMap.size() != channelCount)
        return false;
    return std::all_of(channelMap.begin(), channelMap.end(), [](const auto& entry) { return entry.first == entry.second; });
}

} // namespace app
