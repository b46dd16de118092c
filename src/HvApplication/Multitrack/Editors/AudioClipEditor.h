#pragma once
// Builds the undoable changes of one audio clip of a session: its fades and crossfade links, its
// permission for automatic crossfades, and the rescaling of its automation after its stretch
// ratio changed. The actions are built, not run (AudioClipActions.h). Main thread.

#include <boost/intrusive_ptr.hpp>

#include "hbe/FadeParams.h"
#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AudioClip;
}
namespace zvundo {
class Action;
}

namespace app {

class AudioClipEditor : public zvcore::utility::RefCountedObject {
public:
    using ClipPtr = boost::intrusive_ptr<hbe::AudioClip>;
    using ActionPtr = boost::intrusive_ptr<zvundo::Action>;

    static boost::intrusive_ptr<AudioClipEditor> Create(ClipPtr clip);

    explicit AudioClipEditor(ClipPtr clip);
    ~AudioClipEditor() override;

    /// A SetFadeInAction; `mergeable` is its second construction flag.
    ActionPtr CreateSetFadeInAction(const hbe::FadeParams& oldFade, const hbe::FadeParams& newFade,
                                    const ClipPtr& oldPartner, const ClipPtr& newPartner, bool mergeable);
    /// A SetFadeOutAction; `mergeable` is its second construction flag.
    ActionPtr CreateSetFadeOutAction(const hbe::FadeParams& oldFade, const hbe::FadeParams& newFade,
                                     const ClipPtr& oldPartner, const ClipPtr& newPartner, bool mergeable);
    ActionPtr CreateSetAutoCrossfadeAllowedAction(bool allowed);
    /// One keyframe action per parameter that holds keyframes, in every component the clip holds
    /// (its gain first, then its rack's effects in slot order), with the times brought from the
    /// old stretch ratio to the new one (values and flags kept); null when the clip has no
    /// keyframes. The ratios are not compared: equal ones still give the actions.
    ActionPtr CreateStretchClipKeyframesAction(double oldRatio, double newRatio);

    /// The untranslated name keys of the fade actions.
    static const char* GetFadeInDescription();
    static const char* GetFadeOutDescription();

private:
    ClipPtr mClip;
};

} // namespace app
