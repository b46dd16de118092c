#pragma once
// The markers of a media file, ordered by start; markers with the same start stay in the order
// they were added. A marker's start may change while it is held (the order follows at the next
// look), and one marker object is held at most once.

#include <cstdint>
#include <functional>
#include <memory>

#include <boost/signals2/signal.hpp>

#include "hbe/Marker.h"

namespace hbe {

class PlayList;

class MarkerContainer : public zvcore::utility::RefCountedObject {
public:
    using const_iterator = MarkerList::const_iterator;

    /// (marker): a held marker's range or contents changed, told by whoever changed it. Main thread.
    using MarkerChangedSignal = boost::signals2::signal<void(boost::intrusive_ptr<Marker>)>;
    /// (markers): the markers left the container, all of one removal at once. Main thread.
    using MarkersRemovedSignal = boost::signals2::signal<void(MarkerList)>;

    MarkerContainer();
    ~MarkerContainer() override;
    MarkerContainer(const MarkerContainer&) = delete;
    MarkerContainer& operator=(const MarkerContainer&) = delete;

    bool Empty() const;
    /// Removes every marker, and every item of the bound playlists with it.
    void Clear();
    /// Adds the markers that are not held yet; null entries are skipped.
    void AddMarkers(const MarkerList& markers);
    /// Removes the markers that are held, and the items of the bound playlists that refer to them.
    void RemoveMarkers(const MarkerList& markers);
    /// Every marker, in start order.
    MarkerList GetAllMarkers() const;
    bool HasMarker(const boost::intrusive_ptr<Marker>& marker) const;

    /// Raises the marker-changed signal for a held marker; nothing for another.
    void NotifyMarkerChanged(const boost::intrusive_ptr<Marker>& marker);
    MarkerChangedSignal& GetMarkerChangedSignal();
    /// Raised by RemoveMarkers and Clear when markers left.
    MarkersRemovedSignal& GetMarkersRemovedSignal();

    /// Iteration in start order. The iterators stay valid until markers are added or removed.
    const_iterator MarkerBegin() const;
    const_iterator MarkerEnd() const;
    /// Visits a copy of the marker list in start order (or the reverse), optionally only the
    /// ranges, so the visitor may change the container.
    void Traverse(const std::function<void(const boost::intrusive_ptr<Marker>&)>& visit, bool reverse,
                  bool rangesOnly) const;

    /// Moves the held markers among `markers` earlier by `amount` samples (a negative amount moves
    /// them later); markers that are not held are skipped.
    void ShiftMarkersLeft(const MarkerList& markers, int64_t amount);
    void ShiftMarkersRight(const MarkerList& markers, int64_t amount);

    void EnforceMarkerTypeRulesIfNeeded(int32_t sampleRate);

    /// The markers that lie in [start, end), in start order: a point at a position in it, a range
    /// that begins before `end` and ends after `start`.
    MarkerList FindMarkersThatOverlapRange(int64_t start, int64_t end) const;

    /// The first marker time after `position` and not after `limit`: starts, and range ends when
    /// `includeRangeEnds`. Returns that time and sets `marker`; without one returns `limit` and
    /// sets `marker` null. Of equal times the earlier marker wins.
    int64_t FindTimeOfNextMarker(int64_t position, int64_t limit, bool includeRangeEnds,
                                 boost::intrusive_ptr<Marker>& marker) const;
    /// The last marker time before `position`, as above; without one returns 0.
    int64_t FindTimeOfPreviousMarker(int64_t position, bool includeRangeEnds,
                                     boost::intrusive_ptr<Marker>& marker) const;

private:
    friend class PlayList;
    void Bind(PlayList* playlist);
    void Unbind(PlayList* playlist);

    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
