#pragma once
// The item of the multitrack clipboard: the clips a multitrack document copied, with the time
// selection they were copied from. A copy takes a reference to every clip. What goes in and how it
// is pasted belongs to the multitrack document.

#include <cstdint>
#include <map>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Asset/ClipboardTemplate.h"
#include "hbe/Clip.h"

namespace app {

struct ClipSelectionClipboardInfo {
    using ClipPtr = boost::intrusive_ptr<hbe::Clip>;

    /// The copying document's time selection when the copy was made, in samples; a length of 0
    /// for none.
    int64_t mSelectionStart = 0;
    int64_t mSelectionLength = 0;
    /// The copies (clips on no track), keyed by the visible index of the source clip's track;
    /// equal keys in the order the copies were added.
    std::multimap<int32_t, ClipPtr> mTrackClips;
    /// One list per clip group of which more than one member was copied: those members' copies,
    /// in the order copied. Every clip here is also in mTrackClips.
    std::vector<std::vector<ClipPtr>> mClipGroups;
};

extern template class ClipboardTemplate<ClipSelectionClipboardInfo>;

} // namespace app
