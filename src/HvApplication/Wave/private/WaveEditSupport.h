#pragma once
// What the edit commands of the waveform document share: the marker edit that follows a deletion
// from every channel.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace zvundo {
class Action;
}

namespace app {

class WaveDocument;

/// The marker edit of deleting `length` samples at `start` from a file of `duration` samples:
/// at `start`, or at the end of the file when markers are locked to the time line, so only the
/// markers in the samples that go from the end are touched. Null when no marker is touched or the
/// asset has no metadata.
boost::intrusive_ptr<zvundo::Action> CreateDeleteTimeMarkerAction(WaveDocument& document, int64_t start,
                                                                  int64_t length, int64_t duration, bool locked);

} // namespace app
