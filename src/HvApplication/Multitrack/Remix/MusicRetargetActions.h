#pragma once
// The undoable steps that install a remix on a clip and take it off again: one compound for each
// direction (stretch, move, swap, trim, slip), whose leaf step swaps the clip's proxy sequence and
// remix results. The builders only build: callers perform them at once or add them to their own
// compound.

#include <memory>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvundo/Action.h"

namespace hbe {
class AudioSourceSequence;
class AudioSourceSequenceClip;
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
/// start of the remixed audio. Empty without a document, a sequence or a clip on a track.
boost::intrusive_ptr<zvundo::Action> CreateSetRetargetSequenceAction(
    const boost::intrusive_ptr<MultitrackDocument>& document,
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip,
    const boost::intrusive_ptr<hbe::AudioSourceSequence>& sequence,
    const std::shared_ptr<hvc::components::MusicRetargetResults>& results, const zvcore::UTF16String& name);

/// Puts the clip's true sequence back, without results, at the recorded source offset and length.
boost::intrusive_ptr<zvundo::Action> CreateResetRetargetSequenceAction(
    const boost::intrusive_ptr<MultitrackDocument>& document,
    const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip, const zvcore::UTF16String& name);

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
