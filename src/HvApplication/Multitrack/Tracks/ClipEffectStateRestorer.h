#pragma once
// Multitrack/Tracks/: the tracks and buses of a session: routing, effects racks and automation, the
// metronome, pre-renders and the session's length.
//
// The state undo puts back around an edit of a clip's effects rack: the clip's edit parameters as
// they were when the restorer was made. The restorer keeps the clip alive for as long as the
// history holds it.

#include <boost/intrusive_ptr.hpp>

#include "hbe/EditParameters.h"
#include "zvundo/StateRestorer.h"

namespace hbe {
class AudioSourceSequenceClip;
}

namespace app {

class ClipEffectStateRestorer : public zvundo::StateRestorer {
public:
    /// Copies the clip's edit parameters. A null clip makes a restorer that restores nothing.
    explicit ClipEffectStateRestorer(boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip);
    ~ClipEffectStateRestorer() override;

    /// The copy becomes the clip's edit parameters again.
    void RestoreState() override;
    /// True when the base agrees and `other` holds equal edit parameters of the same clip.
    bool MergeIn(boost::intrusive_ptr<zvundo::StateRestorer> other) override;

private:
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> clip_;
    hbe::EditParameters saved_;
};

} // namespace app
