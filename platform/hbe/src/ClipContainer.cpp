/*
 * Keeps clips sorted by start time and answers which of them lie in a range or at a time. The
 * start-keyed map holds the references; the UID index, the position cache and the counts of
 * durations and z-orders are side tables that adding and removing keep in step with it. A clip
 * whose times change must be reported through TimesChanged, or its key and the counted duration
 * stop matching it. Range queries use the longest counted duration to skip clips that end too
 * early.
 */
#include "hbe/ClipContainer.h"

#include <algorithm>

namespace hbe {

ClipContainer::ClipContainer() = default;

// Clips can outlive the container through other references, so their back pointers are cleared
// here rather than left dangling.
ClipContainer::~ClipContainer()
{
    for (auto& [start, clip] : clips_)
        clip->container_ = nullptr;
}

bool ClipContainer::AcceptsClip(const Clip&) const { return true; }

bool ClipContainer::AddClip(const boost::intrusive_ptr<Clip>& clip)
{
    // All refusals come before the first change, so a refused clip leaves every table as it was. A
    // clip already held by a container, this one included, has to be removed first.
    if (!clip || clip->container_ || !AcceptsClip(*clip))
        return false;
    byUID_[clip->GetUID()] = clip.get();
    clip->position_ = clips_.emplace(clip->start_, clip);
    positions_.clear();
    clip->container_ = this;
    CountDuration(clip->GetDuration(), 1);
    CountZOrder(clip->zOrder_, 1);
    ++changes_;
    ClipsChanged();
    return true;
}

bool ClipContainer::RemoveClip(const boost::intrusive_ptr<Clip>& clip)
{
    if (!FindClip(clip))
        return false;
    // Erasing the map entry drops the container's reference; this one keeps the clip alive for the
    // writes that follow.
    boost::intrusive_ptr<Clip> keep = clip;
    CountDuration(clip->GetDuration(), -1);
    CountZOrder(clip->zOrder_, -1);
    clips_.erase(clip->position_);
    positions_.clear();
    byUID_.erase(clip->GetUID());
    clip->container_ = nullptr;
    clip->position_ = {};
    ++changes_;
    ClipsChanged();
    return true;
}

boost::intrusive_ptr<Clip> ClipContainer::FindClipByUID(const zvcore::utility::Guid& uid) const
{
    const auto found = byUID_.find(uid);
    return found == byUID_.end() ? nullptr : boost::intrusive_ptr<Clip>(found->second);
}

ClipContainer::ClipList ClipContainer::GetClips() const
{
    ClipList list;
    list.reserve(clips_.size());
    for (const auto& [start, clip] : clips_)
        list.push_back(clip);
    return list;
}

boost::intrusive_ptr<Clip> ClipContainer::ClipAt(size_t index) const
{
    if (index >= clips_.size())
        return nullptr;
    // An empty cache marks a stale one. Changes clear it because comparing sizes alone would miss
    // one removal followed by one addition.
    if (positions_.size() != clips_.size()) {
        positions_.clear();
        positions_.reserve(clips_.size());
        for (const auto& [start, clip] : clips_)
            positions_.push_back(clip.get());
    }
    return boost::intrusive_ptr<Clip>(positions_[index]);
}

// Keeps a count per distinct length, so the last key is the longest. With lengths 5, 5 and 8,
// removing the 8 makes 5 the longest without a scan.
void ClipContainer::CountDuration(int64_t duration, int delta)
{
    if (delta > 0) {
        ++durations_[duration];
        return;
    }
    auto it = durations_.find(duration);
    if (it != durations_.end() && --it->second == 0)
        durations_.erase(it);
}

void ClipContainer::CountZOrder(int32_t zOrder, int delta)
{
    if (delta > 0) {
        ++zOrders_[zOrder];
        return;
    }
    auto it = zOrders_.find(zOrder);
    if (it != zOrders_.end() && --it->second == 0)
        zOrders_.erase(it);
}

// Expects the clip to carry its new times already; the old duration is passed in because its count
// can no longer be derived from the clip.
void ClipContainer::TimesChanged(Clip& clip, int64_t oldStart, int64_t oldDuration)
{
    // Counted by the clip's change notice that follows.
    if (clip.start_ != oldStart) {
        // Re-key without reallocating; the clip goes after others with the same start.
        auto node = clips_.extract(clip.position_);
        node.key() = clip.start_;
        clip.position_ = clips_.insert(std::move(node));
        positions_.clear();
    }
    if (clip.GetDuration() != oldDuration) {
        CountDuration(oldDuration, -1);
        CountDuration(clip.GetDuration(), 1);
    }
}

template <typename Visit>
void ClipContainer::VisitCandidates(int64_t start, int64_t end, Visit&& visit) const
{
    if (clips_.empty() || end <= start)
        return;
    // A clip starting at or before start - longest cannot reach past start.
    const int64_t longest = durations_.empty() ? 0 : durations_.rbegin()->first;
    // With start 100 and longest 30 the walk begins after 70, since a clip starting at 70 ends by
    // 100. The subtraction is clamped so it cannot wrap below INT64_MIN.
    const int64_t from = start < INT64_MIN + longest ? INT64_MIN : start - longest;
    for (auto it = clips_.upper_bound(from); it != clips_.end() && it->first < end; ++it)
        if (!visit(it->second))
            return;
}

bool ClipContainer::HasEmptyRange(int64_t start, int64_t length) const
{
    if (length <= 0)
        return true;
    const int64_t end = start > INT64_MAX - length ? INT64_MAX : start + length;
    bool empty = true;
    VisitCandidates(start, end, [&](const boost::intrusive_ptr<Clip>& clip) {
        if (clip->IsOverlappingRange(start, length)) {
            empty = false;
            return false;
        }
        return true;
    });
    return empty;
}

ClipContainer::ClipList ClipContainer::GetClipsInRange(int64_t start, int64_t length) const
{
    ClipList found;
    if (length <= 0)
        return found;
    const int64_t end = start > INT64_MAX - length ? INT64_MAX : start + length;
    VisitCandidates(start, end, [&](const boost::intrusive_ptr<Clip>& clip) {
        if (clip->IsOverlappingRange(start, length))
            found.push_back(clip);
        return true;
    });
    return found;
}

boost::intrusive_ptr<Clip> ClipContainer::GetClipAtTime(int64_t time) const
{
    boost::intrusive_ptr<Clip> top;
    // The one-unit range below needs time + 1, which would overflow here.
    if (time == INT64_MAX)
        return top;
    VisitCandidates(time, time + 1, [&](const boost::intrusive_ptr<Clip>& clip) {
        // On equal z-order the clip visited later wins, which is the one with the later start.
        if (clip->IsOverlappingRange(time, 1) && (!top || clip->zOrder_ >= top->zOrder_))
            top = clip;
        return true;
    });
    return top;
}

int32_t ClipContainer::GetTopClipZOrder() const
{
    return zOrders_.empty() ? 0 : zOrders_.rbegin()->first;
}

bool ClipContainer::HasNonEmptyClip() const
{
    for (const auto& [start, clip] : clips_)
        if (clip->GetDuration() > 0 && !clip->IsOffline())
            return true;
    return false;
}

int64_t ClipContainer::GetContentEnd() const
{
    int64_t end = 0;
    if (clips_.empty())
        return end;
    // The last clip ends at or after its start; a clip starting at or before that start less the
    // longest length ends by then, so only the clips after that point are looked at.
    const int64_t last = clips_.rbegin()->first;
    const int64_t longest = durations_.empty() ? 0 : durations_.rbegin()->first;
    const int64_t from = last < INT64_MIN + longest ? INT64_MIN : last - longest;
    // With the last start at 100 and longest 40, a clip of length 40 at 70 ends at 110, past a
    // last clip of length 5.
    for (auto it = clips_.lower_bound(from); it != clips_.end(); ++it)
        end = std::max(end, it->second->end_);
    return end;
}

} // namespace hbe
