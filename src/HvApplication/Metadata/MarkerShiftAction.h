#pragma once
// Moves markers earlier or later by one amount; a negative amount moves them the other way.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/Marker.h"

namespace hbe {
class MarkerContainer;
}

namespace app {

class Metadata;

class MarkerShiftAction : public PlaybackSafeAction {
public:
    /// Any other value makes the action do nothing.
    enum ActionType : int32_t { kLeft = 0, kRight = 1 };

    /// `sampleRate` is handed to the container's marker-type rules after each redo.
    MarkerShiftAction(boost::intrusive_ptr<Metadata> metadata, ActionType type, hbe::MarkerList markers,
                      int64_t amount, int32_t sampleRate);
    ~MarkerShiftAction() override;

protected:
    void RedoSelf() override;
    /// The opposite shift; the marker-type rules do not run.
    void UndoSelf() override;

private:
    void Shift(bool left);
    void NotifyChanged(hbe::MarkerContainer& container) const;

    boost::intrusive_ptr<Metadata> metadata_;
    ActionType type_;
    hbe::MarkerList markers_;
    int64_t amount_;
    int32_t sampleRate_;
};

} // namespace app
