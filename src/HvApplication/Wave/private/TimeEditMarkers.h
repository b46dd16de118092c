#pragma once
// How the markers go along with an edit that changes the length of the audio: the switch that
// keeps them on the time line, and the compound that carries both edits as one history entry.

#include <boost/intrusive_ptr.hpp>

namespace zvundo {
class Action;
}

namespace app {

/// "LockMarkersToTimeLine" of the data preferences (false when absent), read afresh on every
/// call so each command sees the current setting.
bool AreMarkersLockedToTimeLine();

/// The audio action alone when `markers` is null; otherwise a compound named and typed as the
/// audio action, holding the audio action first and the marker action second. Null `audio` gives
/// null.
boost::intrusive_ptr<zvundo::Action> JoinMarkerAction(boost::intrusive_ptr<zvundo::Action> audio,
                                                      boost::intrusive_ptr<zvundo::Action> markers);

} // namespace app
