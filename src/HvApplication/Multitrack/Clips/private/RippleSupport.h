#pragma once
// What the ripple edits and the time edits of a session share: the preferences they read at each
// use and the markers' part of an edit of time.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace zvundo {
class Action;
}

namespace app {

class MultitrackAsset;

namespace ripple {

/// "AdjustKeyframesOnRippleEdit" (true when unset).
bool KeyframesFollowEdits();
/// "LockMarkersToTimeLine" (false when unset).
bool MarkersLockedToTimeLine();
/// The session markers' action for [start, start + oldLength) becoming `newLength` long; null
/// without metadata or when no marker changes.
boost::intrusive_ptr<zvundo::Action> MarkerTimeAction(const boost::intrusive_ptr<MultitrackAsset>& asset,
                                                      int64_t start, int64_t oldLength, int64_t newLength,
                                                      int32_t rate);

} // namespace ripple

} // namespace app
