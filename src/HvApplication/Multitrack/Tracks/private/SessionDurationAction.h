#pragma once
// The session's length inside the undo entry of an edit that moves content past its end.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/MultitrackSequence.h"

namespace app {

/// When `end` passes the sequence's end, the sequence grows to it and 30 seconds more (room to
/// keep working past the last clip); true when it grew.
bool GrowSessionDuration(hbe::MultitrackSequence& sequence, int64_t end);

/// The latest end of a clip on the sequence's clip tracks; 0 without clips.
int64_t LatestClipEnd(const hbe::MultitrackSequence& sequence);

/// The last child of an edit's entry: when it runs, the session grows to hold the clips the edit
/// put past its end (GrowSessionDuration); undo gives back the length it had.
class GrowSessionDurationAction : public PlaybackSafeAction {
public:
    explicit GrowSessionDurationAction(boost::intrusive_ptr<hbe::MultitrackSequence> sequence);
    ~GrowSessionDurationAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
    int64_t mOldDuration = 0;
};

} // namespace app
