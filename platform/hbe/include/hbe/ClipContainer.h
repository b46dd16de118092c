#pragma once
// What a clip track holds: its clips in track order. Clips are kept in the order they were put on
// the track; a clip is on a track at most once.

#include <cstddef>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "hbe/Clip.h"

namespace hbe {

class ClipContainer {
public:
    using ClipList = std::vector<boost::intrusive_ptr<Clip>>;
    using ConstClipIterator = ClipList::const_iterator;

    ClipContainer();
    ClipContainer(const ClipContainer&) = delete;
    ClipContainer& operator=(const ClipContainer&) = delete;
    virtual ~ClipContainer();

    /// Puts the clip after the others. False, changing nothing, for a null clip or one held already.
    bool AddClip(const boost::intrusive_ptr<Clip>& clip);
    /// False when the clip is not held.
    bool RemoveClip(const boost::intrusive_ptr<Clip>& clip);
    bool FindClip(const boost::intrusive_ptr<Clip>& clip) const;
    bool Empty() const { return clips_.empty(); }
    size_t Count() const { return clips_.size(); }
    ConstClipIterator ClipBegin() const { return clips_.begin(); }
    ConstClipIterator ClipEnd() const { return clips_.end(); }

private:
    ClipList clips_;
};

} // namespace hbe
