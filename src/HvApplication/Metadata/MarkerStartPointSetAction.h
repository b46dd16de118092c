#pragma once
// Makes markers start at one position; a range keeps its end while the position is before it,
// anything else becomes a point at the position.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/Marker.h"

namespace app {

class Metadata;

class MarkerStartPointSetAction : public PlaybackSafeAction {
public:
    /// Records the markers' starts and lengths now, so build it when the markers are as the action
    /// finds them. `sampleRate` is handed to each marker's type rules after each redo.
    MarkerStartPointSetAction(boost::intrusive_ptr<Metadata> metadata, hbe::MarkerList markers, int64_t startPosition,
                              int32_t sampleRate);
    ~MarkerStartPointSetAction() override;

protected:
    void RedoSelf() override;
    /// Each marker gets its recorded start and length back; no type rules.
    void UndoSelf() override;

private:
    boost::intrusive_ptr<Metadata> metadata_;
    hbe::MarkerList markers_;
    int64_t startPosition_;
    std::vector<int64_t> oldStarts_;
    std::vector<int64_t> oldLengths_;
    int32_t sampleRate_;
};

} // namespace app
