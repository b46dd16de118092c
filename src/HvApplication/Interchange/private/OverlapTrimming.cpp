// Overlap trimming: the clips of one track stop overlapping, the lower one in z-order giving way.

#include <algorithm>

#include "ConformSupport.h"
#include "Interchange/ExportToOMFHelper.h"
#include "SessionRecords/SessionInfo.h"
#include "SessionRecords/SessionInfoUtilities.h"

namespace app {

namespace {

using ClipPtr = boost::intrusive_ptr<session::ClipInfo>;
constexpr uint32_t kNoClip = 0xFFFFFFFF;

/// The part of `clip` before `higher`, which lies strictly inside it; `clip` becomes the part
/// after it. The new part keeps the head: its fade-in, its volume envelope and its stretch.
ClipPtr SplitAround(session::ClipInfo& clip, const session::ClipInfo& higher, uint32_t& nextClipId)
{
    ClipPtr head(new session::ClipInfo);
    head->index = nextClipId++;
    head->fileId = clip.fileId;
    head->sourceStart = clip.sourceStart;
    head->startTime = clip.startTime;
    head->duration = interchange::SaturatingSub(higher.startTime, clip.startTime);
    head->hue = clip.hue;
    head->name = clip.name;
    head->looping = clip.looping;
    head->offline = clip.offline;
    head->selected = clip.selected;
    head->lockedInTime = clip.lockedInTime;
    head->zOrder = clip.zOrder;
    head->fadeIn = clip.fadeIn;
    head->channelMap = clip.channelMap;
    // Starting where the clip started, the head plays its envelope and stretch unchanged.
    interchange::CopyClipComponent(clip.volume, head->volume);
    head->stretch = interchange::CopyStretch(clip.stretch.get());

    const int64_t cut = interchange::SaturatingSub(interchange::ClipEnd(higher), clip.startTime);
    clip.sourceStart = interchange::SaturatingAdd(clip.sourceStart, cut);
    clip.startTime = interchange::SaturatingAdd(clip.startTime, cut);
    clip.duration = interchange::SaturatingSub(clip.duration, cut);
    clip.fadeIn = nullptr;
    clip.headCrossfadeClip = kNoClip;
    session::OffsetEffectEnvelope(clip.volume, -cut);
    return head;
}

/// Cuts `clip`'s first `cut` samples.
void CutHead(session::ClipInfo& clip, int64_t cut)
{
    clip.sourceStart = interchange::SaturatingAdd(clip.sourceStart, cut);
    clip.startTime = interchange::SaturatingAdd(clip.startTime, cut);
    clip.duration = interchange::SaturatingSub(clip.duration, cut);
    session::OffsetEffectEnvelope(clip.volume, -cut);
}

/// `clip` (a part of the clip numbered `clipId`) given way to `other` where they overlap and
/// `other` is higher. The part split off before `other`, or null.
ClipPtr TrimAgainst(session::ClipInfo& clip, uint32_t clipId, const session::ClipInfo& other, uint32_t& nextClipId)
{
    const int64_t start = clip.startTime;
    const int64_t end = interchange::ClipEnd(clip);
    const int64_t otherStart = other.startTime;
    const int64_t otherEnd = interchange::ClipEnd(other);
    if (!(otherEnd > start && otherStart < end))
        return nullptr;
    if (clipId != kNoClip && (clipId == other.headCrossfadeClip || clipId == other.tailCrossfadeClip))
        return nullptr;
    const int32_t own = static_cast<int32_t>(clip.zOrder);
    const int32_t theirs = static_cast<int32_t>(other.zOrder);
    if (own >= theirs)
        return nullptr;
    if (start < otherStart && end > otherEnd)
        return SplitAround(clip, other, nextClipId);
    if (start > otherStart && end < otherEnd) {
        clip.duration = 0;
        return nullptr;
    }
    if (otherEnd >= end)
        clip.duration = interchange::SaturatingSub(otherStart, start);
    else
        CutHead(clip, interchange::SaturatingSub(otherEnd, start));
    return nullptr;
}

} // namespace

void ExportToOMFHelper::CheckAndTrimOverlappedClips()
{
    if (!mSessionInfo)
        return;
    // Split-off parts are numbered after every clip of the session, so no number is taken twice.
    uint64_t largest = 0;
    for (const auto& track : mSessionInfo->audioTracks)
        if (track)
            for (const auto& clip : track->clips)
                if (clip)
                    largest = std::max<uint64_t>(largest, uint64_t(clip->index) + 1);
    uint32_t nextClipId = static_cast<uint32_t>(std::min<uint64_t>(largest, kNoClip - 1));

    for (const auto& track : mSessionInfo->audioTracks) {
        if (!track)
            continue;
        const std::vector<ClipPtr> clips = track->clips;
        // The parts of each clip, in time order. A clip not reached yet is one part, itself; a
        // clip dropped as offline stays whole and still cuts lower clips (the session plays
        // silence there).
        std::vector<std::vector<ClipPtr>> parts(clips.size());
        for (size_t i = 0; i < clips.size(); ++i)
            if (clips[i])
                parts[i].push_back(clips[i]);
        std::vector<ClipPtr> kept;
        for (size_t i = 0; i < clips.size(); ++i) {
            const ClipPtr& clip = clips[i];
            if (!clip || clip->duration <= 0 || clip->offline)
                continue;
            std::vector<ClipPtr>& own = parts[i];
            for (size_t j = 0; j < clips.size(); ++j) {
                if (j == i)
                    continue;
                for (const ClipPtr& other : parts[j]) {
                    // A clip with no length left has no place on the timeline to claim.
                    if (other->duration <= 0)
                        continue;
                    for (size_t p = 0; p < own.size(); ++p) {
                        if (own[p]->duration <= 0)
                            continue;
                        if (ClipPtr head = TrimAgainst(*own[p], clip->index, *other, nextClipId)) {
                            own.insert(own.begin() + std::ptrdiff_t(p), head);
                            ++p;
                        }
                    }
                }
            }
            for (const ClipPtr& part : own)
                if (part->duration > 0)
                    kept.push_back(part);
        }
        track->clips = std::move(kept);
    }
}

} // namespace app
