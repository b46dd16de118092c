#pragma once
// One entry of a media file's playlist: a marker (normally a range) played a number of times.

#include <cstdint>
#include <map>
#include <vector>

#include "hbe/Marker.h"

namespace hbe {

class PlayListItem : public zvcore::utility::RefCountedObject {
public:
    PlayListItem(boost::intrusive_ptr<Marker> marker, uint32_t numLoops);

    const boost::intrusive_ptr<Marker>& GetMarker() const { return marker_; }
    /// How often the marker's range plays; the count is kept as given, 0 included.
    uint32_t GetNumLoops() const { return numLoops_; }
    void SetNumLoops(uint32_t numLoops) { numLoops_ = numLoops; }

private:
    boost::intrusive_ptr<Marker> marker_;
    uint32_t numLoops_;
};

using PlayListItemList = std::vector<boost::intrusive_ptr<PlayListItem>>;
/// Playlist position (0 is the first item) to item.
using IndexedPlayListMap = std::map<int, boost::intrusive_ptr<PlayListItem>>;

} // namespace hbe
