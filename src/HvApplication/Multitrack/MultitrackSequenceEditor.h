#pragma once
// The front end that turns edits of a multitrack sequence into undoable actions: each Create
// member builds a named, typed action (a compound where the edit has several steps, performed in
// the order added) and returns it without running it; posting it on a document's history
// performs it. A null result means there is nothing to do. The editor holds only its sequence, so
// callers make one per edit. Clip sets are maps keyed by the clip pointer, clip lists vectors;
// times are sample positions of the sequence. Main thread.

#include <cstdint>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class Clip;
class ClipMove;
class MultitrackSequence;
} // namespace hbe
namespace zvundo {
class Action;
}

namespace app {

class MultitrackSequenceEditor : public zvcore::utility::RefCountedObject {
public:
    using ActionPtr = boost::intrusive_ptr<zvundo::Action>;
    using ClipPtr = boost::intrusive_ptr<hbe::Clip>;
    using ClipMovePtr = boost::intrusive_ptr<hbe::ClipMove>;
    using ClipMoveList = std::vector<ClipMovePtr>;

    static boost::intrusive_ptr<MultitrackSequenceEditor> Create(boost::intrusive_ptr<hbe::MultitrackSequence> sequence);

    explicit MultitrackSequenceEditor(boost::intrusive_ptr<hbe::MultitrackSequence> sequence);
    ~MultitrackSequenceEditor() override;

    // --- moves, trims and slips. The records are shared with the actions: leave them alone once
    // an action holds them. Fades and crossfade partners come from the records' fade fields.
    /// A playback-safe compound: the move, then each audio clip's fade-in and fade-out actions.
    /// Also for an empty list (it then changes nothing).
    ActionPtr CreateMoveClipsAction(const ClipMoveList& moves);
    /// As the move, as a head or tail trim; the fade actions only `withFades`.
    ActionPtr CreateTrimClipsAction(const ClipMoveList& moves, bool headTrim, bool withFades);
    /// Moves the clip's content under its fixed edges to the new in-point.
    ActionPtr CreateSlipClipAction(const ClipPtr& clip, int64_t contentInPoint);
    /// Fills the record's old and new fades and partners for a head or tail trim to its new times
    /// (an audio clip's only), then drops partners the trim leaves without overlap.
    void UpdateTrimmedFades(const ClipMovePtr& move, bool headTrim);
    /// Clears each record's new crossfade partners that no longer overlap it as a crossfade needs
    /// (judged by a partner's new times when the list moves it too) and empties that fade.
    void UpdateCrossfadedClipsInTrimInfo(ClipMoveList moves);

private:
    boost::intrusive_ptr<hbe::MultitrackSequence> mSequence;
};

} // namespace app
