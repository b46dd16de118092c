#pragma once
// Makes markers end at one position, each keeping its start; a marker that starts at or after the
// position becomes a point there.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/Marker.h"

namespace app {

class Metadata;

class MarkerEndPointSetAction : public PlaybackSafeAction {
public:
    /// Records the markers' lengths now, so build it when the markers are as the action finds them.
    /// `sampleRate` is handed to each marker's type rules after each redo.
    MarkerEndPointSetAction(boost::intrusive_ptr<Metadata> metadata, hbe::MarkerList markers, int64_t endPosition,
                            int32_t sampleRate);
    ~MarkerEndPointSetAction() override;

protected:
    void RedoSelf() override;
    /// Each marker gets its recorded length back, at the start it has then; no type rules.
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    hbe::MarkerList markers_;
    int64_t endPosition_;
    std::vector<int64_t> oldLengths_;
    int32_t sampleRate_;
};

} // namespace app
