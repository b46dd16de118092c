#pragma once
// The undoable steps that install a remix on a clip and take it off again: one compound for each
// direction (stretch, move, swap, trim, slip, automation), whose leaf step swaps the clip's proxy
// sequence and remix results. The builders only build: callers perform them at once or add them to
// their own compound.

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvundo/Action.h"

namespace hbe {
class AudioSourceSequence;
class AudioSourceSequenceClip;
class ClipMove;
class Track;
} // namespace hbe

namespace hvc::components {
class MusicRetargetResults;
}

namespace app {
class MultitrackDocument;
}

namespace app::MusicRetargetActions {

/// Puts the remixed sequence and its results on the clip: its length becomes the sequence's (the
/// exact target when StretchExact asks for a stretch to it), both fades empty, content from the
/// start of the remixed audio, and the automation recorded when remix was set up remapped to where
/// each moment of the source now plays. Empty without a document, a sequence or a clip on a track.
boost::intrusive_ptr<zvundo::Action> CreateSetRetargetSequenceAction(
    const boost::intrusive_ptr<MultitrackDocument>& document,
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
    const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence,
    const std::shared_ptr<hvc::components::MusicRetargetResults>& results, const zvcore::UTF16String& name);

/// Puts the clip's true sequence back, without results, at the recorded source offset and length,
/// with the automation recorded when remix was set up; automation of parameters that were not
/// recorded is cleared. A clip that recorded none keeps its automation.
boost::intrusive_ptr<zvundo::Action> CreateResetRetargetSequenceAction(
    const boost::intrusive_ptr<MultitrackDocument>& document,
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip, const zvcore::UTF16String& name);

// --- splitting a remixed clip into its segments
/// A segment clip's record on the remixed clip's track (new start and end) and where its content
/// starts in the clip's true sequence, in samples.
using SegmentMove = std::pair<boost::intrusive_ptr<hbe::ClipMove>, int64_t>;
using SegmentMoveList = std::vector<SegmentMove>;
using TrackClipMoves = std::multimap<boost::intrusive_ptr<hbe::Track>, boost::intrusive_ptr<hbe::ClipMove>>;

/// The split of the clip into one plain clip per segment of the results that the clip shows,
/// placed where the segment sounds and overlapping its neighbours by half their crossfade: the
/// copies' keyframe shifts, the reset of the clip, the replacement, then the fade-ins of moved
/// partners; the copies become the clip selection. Empty for results without segments. Not posted.
boost::intrusive_ptr<zvundo::Action> PrepareAndCreateSplitClipsAction(
    const boost::intrusive_ptr<MultitrackDocument>& document,
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
    const std::shared_ptr<hvc::components::MusicRetargetResults>& results);

/// The replacement of the clip by the segment clips: its removal (not while armed for recording),
/// the segment clips added with fades against `trackMoves`, each slipped to its source offset, and
/// all of them grouped.
boost::intrusive_ptr<zvundo::Action> CreateSplitClipIntoSegmentsActions(
    const boost::intrusive_ptr<MultitrackDocument>& document, const SegmentMoveList& segmentMoves,
    const TrackClipMoves& trackMoves, const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip);

} // namespace app::MusicRetargetActions

namespace app {

/// Puts a sequence as the clip's proxy and the results on the clip (none removes them); undo puts
/// back exactly the proxy and results the clip held when the action was built. With no clip or no
/// sequence it does nothing either way. Undoable, not mergeable, no action type of its own.
class SwapRetargetSequenceAction : public zvundo::Action {
public:
    using ClipPtr = boost::intrusive_ptr<hbe::AudioSourceSequenceClip>;
    using SequencePtr = boost::intrusive_ptr<hbe::AudioSourceSequence>;
    using ResultsPtr = std::shared_ptr<hvc::components::MusicRetargetResults>;

    SwapRetargetSequenceAction(const ClipPtr& clip, const SequencePtr& sequence, const ResultsPtr& results,
                               const zvcore::UTF16String& name);

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    ~SwapRetargetSequenceAction() override;
    static void Apply(const ClipPtr& clip, const SequencePtr& sequence, const ResultsPtr& results);

    ClipPtr clip_;
    SequencePtr oldSequence_;
    SequencePtr newSequence_;
    ResultsPtr oldResults_;
    ResultsPtr newResults_;
};

} // namespace app
