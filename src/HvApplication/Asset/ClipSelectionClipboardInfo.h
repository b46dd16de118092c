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

    /// The copying document's time selection, in samples.
    int64_t selectionStart = 0;
    int64_t selectionLength = 0;
    /// The copied clips by the visible index of their track, in ascending index order.
    std::multimap<int32_t, ClipPtr> clipsByTrack;
    std::vector<std::vector<ClipPtr>> clipLists;
};

extern template class ClipboardTemplate<ClipSelectionClipboardInfo>;

} // namespace app
