// MultitrackDocument: whether a range of the session would sound, narrowed to where its clips are.

#include "Multitrack/Document/MultitrackDocument.h"

#include <algorithm>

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

/// No audible clip overlaps [start, end]: each that does is held at zero by keyframes of its gain
/// at or before the start and at or after the end.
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
            int64_t lo = end, hi = start;
            for (const auto& keyframe : level->GetKeyframeContainer().GetKeyframes())
                if (keyframe.GetValue() == 0.0f) {
                    const int64_t t = clipStart + keyframe.GetTime() - clip->GetContentInPoint();
                    lo = std::min(lo, t);
                    hi = std::max(hi, t);
                }
            if (!(lo <= start && hi >= end))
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
