#pragma once
// What a clip track holds: its clips ordered by start time, clips with the same start in the order
// they came. The order follows every change of a clip's start at once. Lookups by time take
// O(log n) plus the clips found: besides the order the container keeps the lengths of its clips,
// so a range query only visits clips that can reach into the range, and an index of its clips by
// their identifier (Clip::GetUID), so finding a clip by it is one lookup, and, once asked, its
// clips by position.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <unordered_map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/Clip.h"
#include "zvcore/utility/Guid.h"

namespace hbe {

class Track;

class ClipContainer {
public:
    /// Visits the clips in order; dereferences to the clip's pointer.
    class ConstClipIterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = boost::intrusive_ptr<Clip>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        ConstClipIterator() = default;
        explicit ConstClipIterator(ClipOrder::const_iterator it) : it_(it) {}
        reference operator*() const { return it_->second; }
        pointer operator->() const { return &it_->second; }
        ConstClipIterator& operator++() { ++it_; return *this; }
        ConstClipIterator operator++(int) { auto old = *this; ++it_; return old; }
        ConstClipIterator& operator--() { --it_; return *this; }
        ConstClipIterator operator--(int) { auto old = *this; --it_; return old; }
        friend bool operator==(const ConstClipIterator&, const ConstClipIterator&) = default;

    private:
        ClipOrder::const_iterator it_;
    };
    using ClipList = std::vector<boost::intrusive_ptr<Clip>>;

    ClipContainer();
    ClipContainer(const ClipContainer&) = delete;
    ClipContainer& operator=(const ClipContainer&) = delete;
    virtual ~ClipContainer();

    /// Puts the clip in its place by start. False, changing nothing, for a null clip, one this
    /// container does not take, or one on a container already.
    bool AddClip(const boost::intrusive_ptr<Clip>& clip);
    /// False when the clip is not held.
    bool RemoveClip(const boost::intrusive_ptr<Clip>& clip);
    bool FindClip(const boost::intrusive_ptr<Clip>& clip) const { return clip && clip->container_ == this; }
    /// The held clip whose GetUID is `uid`; null for none.
    boost::intrusive_ptr<Clip> FindClipByUID(const zvcore::utility::Guid& uid) const;
    bool Empty() const { return clips_.empty(); }
    size_t Count() const { return clips_.size(); }
    ConstClipIterator ClipBegin() const { return ConstClipIterator(clips_.begin()); }
    ConstClipIterator ClipEnd() const { return ConstClipIterator(clips_.end()); }
    /// The first clip starting at or after `time`.
    ConstClipIterator FirstClipStartingAtOrAfter(int64_t time) const
    {
        return ConstClipIterator(clips_.lower_bound(time));
    }
    /// A copy of the clips in order.
    ClipList GetClips() const;
    /// The clip at that position of the order; null past the end. Constant time between changes of
    /// the order: the positions are listed on the first call after one (one pointer per clip).
    boost::intrusive_ptr<Clip> ClipAt(size_t index) const;

    /// The largest z-order of the clips; 0 when empty. Constant time: the container counts them.
    int32_t GetTopClipZOrder() const;
    /// No clip shares a sample with [start, start + length); true for a length below 1.
    bool HasEmptyRange(int64_t start, int64_t length) const;
    /// Some clip is longer than 0 and online.
    bool HasNonEmptyClip() const;
    /// The clips sharing at least one sample with [start, start + length), in order.
    ClipList GetClipsInRange(int64_t start, int64_t length) const;
    /// The clip playing at `time` with the highest z-order (the later one of equals); null for none.
    boost::intrusive_ptr<Clip> GetClipAtTime(int64_t time) const;
    /// The largest clip end; 0 when empty.
    int64_t GetContentEnd() const;
    /// Counts the clips coming and going and every change a clip reports as a change of itself
    /// (times, fades, links, mute, name and the like), not changes of what it plays (gain volume,
    /// envelope, rack, source audio). Equal counts mean none of those changed in between, so a
    /// reader may keep the extents, order and links it worked out from the clips.
    uint64_t GetChangeCount() const { return changes_; }

    /// Whether a clip of this kind may go here.
    virtual bool AcceptsClip(const Clip& clip) const;
    /// The track this container is; null for a bare container.
    virtual Track* GetContainerTrack() { return nullptr; }

protected:
    /// A clip came, went or changed what it plays (times, fades, gain, rack, source).
    virtual void ClipsChanged() {}

private:
    friend class Clip;

    // Calls `visit(clip)` for every clip that may reach into [start, end); false stops.
    template <typename Visit>
    void VisitCandidates(int64_t start, int64_t end, Visit&& visit) const;
    void TimesChanged(Clip& clip, int64_t oldStart, int64_t oldDuration);
    void CountDuration(int64_t duration, int delta);
    void CountZOrder(int32_t zOrder, int delta);

    ClipOrder clips_;
    // The order by position, listed by ClipAt when empty; emptied when the order changes.
    mutable std::vector<Clip*> positions_;
    // Beside the order: the same clips by identifier. A clip's identifier never changes. Hashed:
    // an ordered map's compares of 16-byte keys made filling a track of tens of thousands of
    // clips grow faster than its clips (a hashed node is no larger than an ordered one).
    std::unordered_map<zvcore::utility::Guid, Clip*> byUID_;
    // Clip length -> how many clips have it; the largest bounds how far back a range looks.
    std::map<int64_t, size_t> durations_;
    // Z-order -> how many clips have it; the largest is the top one.
    std::map<int32_t, size_t> zOrders_;
    uint64_t changes_ = 0;
};

} // namespace hbe
