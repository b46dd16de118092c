#pragma once
// The undoable steps that install a remix on a clip and take it off again. The leaf step swaps
// the clip's proxy sequence and remix results; the compound set and reset actions built around it
// come with the remix renders.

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
