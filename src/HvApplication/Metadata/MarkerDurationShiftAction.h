#pragma once
// Lengthens or shortens markers by one amount, each keeping its start.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/Marker.h"

namespace app {

class Metadata;

class MarkerDurationShiftAction : public PlaybackSafeAction {
public:
    /// Any other value makes the action do nothing.
    enum ActionType : int32_t { kIncrease = 0, kDecrease = 1 };

    /// `sampleRate` is handed to the container's marker-type rules after each redo.
    MarkerDurationShiftAction(boost::intrusive_ptr<Metadata> metadata, ActionType type, hbe::MarkerList markers,
                              int64_t amount, int32_t sampleRate);
    ~MarkerDurationShiftAction() override;

protected:
    void RedoSelf() override;
    /// The opposite change; the marker-type rules do not run.
    void UndoSelf() override;

private:
    void Change(int64_t delta);

    boost::intrusive_ptr<Metadata> metadata_;
    ActionType type_;
    hbe::MarkerList markers_;
    int64_t amount_;
    int32_t sampleRate_;
};

} // namespace app
