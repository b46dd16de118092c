// MultitrackDocument: whether a range of the session would sound, narrowed to where its clips are.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "hbe/AudioClipTrack.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioParam.h"
#include "hbe/AudioParams.h"
#include "hbe/AudioTrackGroup.h"
#include "hbe/Clip.h"
#include "hbe/ComponentSlot.h"
#include "hbe/MultitrackSequence.h"

namespace app {

namespace {

/// Whether the keyframes hold the level at zero over [start, end] (content times): a zero keyframe
/// at or before the start, another at or after the end, and none but zeros between those two
/// (the level runs straight from one keyframe to the next).
bool HeldAtZero(const std::vector<std::pair<int64_t, float>>& keyframes, int64_t start, int64_t end)
{
    bool before = false, after = false;
    int64_t lo = 0, hi = 0;
    for (const auto& [t, value] : keyframes) {
        if (value != 0.0f)
            continue;
        if (t <= start && (!before || t > lo))
            lo = t, before = true;
        if (t >= end && (!after || t < hi))
            hi = t, after = true;
    }
    if (!before || !after)
        return false;
    return std::all_of(keyframes.begin(), keyframes.end(),
                       [&](const auto& keyframe) { return keyframe.first <= lo || keyframe.first >= hi || keyframe.second == 0.0f; });
}

/// No audible clip overlaps [start, end]: each that does is held at zero over the range by the
/// keyframes of its gain.
bool IsRangeSilent(const hbe::AudioTrackGroup& group, int64_t start, int64_t end)
{
    for (auto track = group.AudioClipTrackBegin(); track != group.AudioClipTrackEnd(); ++track)
        for (auto it = (*track)->ClipBegin(); it != (*track)->ClipEnd(); ++it) {
            const auto* clip = dynamic_cast<const hbe::AudioClip*>(it->get());
            if (!clip || clip->IsMuted())
                continue;
            const int64_t clipStart = clip->GetStartTime();
            if (end < clipStart || start > clip->GetEndTime())
                continue;
            const boost::intrusive_ptr<hbe::AudioComponent> gain = clip->GetComponent(hbe::kComponentSlot_ClipGain);
            const boost::intrusive_ptr<hbe::AudioParams> params = gain ? gain->GetAudioParams() : nullptr;
            const boost::intrusive_ptr<hbe::AudioParam> level = params ? params->GetAudioParam(0) : nullptr;
            if (!level)
                continue;
            std::vector<std::pair<int64_t, float>> keyframes;
            for (const auto& keyframe : level->GetKeyframeContainer().GetKeyframes())
                keyframes.emplace_back(clipStart + keyframe.GetTime() - clip->GetContentInPoint(), keyframe.GetValue());
            if (!HeldAtZero(keyframes, start, end))
                return false;
        }
    return true;
}

} // namespace

bool MultitrackDocument::HasAudioData(int64_t& start, int64_t& end) const
{
    const boost::intrusive_ptr<hbe::MultitrackSequence> sequence = GetMultitrackSequence();
    if (end <= start || !sequence)
        return false;
    const boost::intrusive_ptr<hbe::AudioTrackGroup> group = sequence->GetAudioTrackGroup();
    if (const auto master = group->GetMasterTrack(); master && master->IsMuted())
        return false;
    if (IsRangeSilent(*group, start, end) || sequence->GetDuration() == 0)
        return false;
    int64_t first = 0, last = 0;
    GetSequenceClipExtent(sequence, first, last);
    if (start <= first) {
        if (end >= last) {
            start = first;
            end = last;
        } else if (first <= end) {
            start = first;
        }
    }
    if (first <= start && start <= last && end >= last)
        end = last;
    if ((start < first && end < first) || (start > last && end > last))
        return false;
    return start != end;
}

} // namespace app
