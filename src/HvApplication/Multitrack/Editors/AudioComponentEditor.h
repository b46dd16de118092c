#pragma once
// Undoable edits of one audio component's parameters and their automation: the keyframes of a
// parameter, its default value where it has none, its spline switch and its current value. The
// actions are built, not run; posting one on a history performs it. Every action is
// playback-safe. Main thread.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "hvc/KeyframeContainer.h"
#include "zvcore/utility/RefCountedObject.h"

namespace hbe {
class AudioComponent;
}
namespace zvundo {
class Action;
}

namespace app {

/// Name keys of keyframe edits, for callers to hand to CreateSetKeyframesAction.
extern const char* const kInsertKeyframeDescription;
extern const char* const kModifyKeyframesDescription;
extern const char* const kDeleteKeyframesDescription;

class AudioComponentEditor : public zvcore::utility::RefCountedObject {
public:
    using ChangeCallback = boost::function<void()>;

    static boost::intrusive_ptr<AudioComponentEditor> Create(boost::intrusive_ptr<hbe::AudioComponent> component);

    explicit AudioComponentEditor(boost::intrusive_ptr<hbe::AudioComponent> component);
    ~AudioComponentEditor() override;

    /// Replaces the parameter's keyframes by `newKeyframes`; undo puts `oldKeyframes` back. Both
    /// sets are copied. `mergeable` is the action's second construction flag.
    boost::intrusive_ptr<zvundo::Action> CreateSetKeyframesAction(const char* const& nameKey, bool mergeable,
                                                                  int paramIndex,
                                                                  const hvc::KeyframeSet& oldKeyframes,
                                                                  const hvc::KeyframeSet& newKeyframes);
    /// The same with the old keyframes as the curve of the parameter they were taken from and the
    /// new ones moved in: a large set is neither copied here nor when the action runs.
    boost::intrusive_ptr<zvundo::Action>
    CreateSetKeyframesFromCurveAction(const char* const& nameKey, bool mergeable, int paramIndex,
                                      std::shared_ptr<const hvc::KeyframeCurve> oldCurve, hvc::KeyframeSet newKeyframes);
    boost::intrusive_ptr<zvundo::Action> CreateSetDefaultValueAction(int paramIndex, float oldDefault,
                                                                     float newDefault);
    /// Each redo switches the splines from the state it finds; `flag` does not choose the state.
    boost::intrusive_ptr<zvundo::Action> CreateKeyframeSplinesAction(int paramIndex, bool flag);
    /// Sets the current value, then calls `onChange` (skipped when empty), on redo and undo alike.
    boost::intrusive_ptr<zvundo::Action> CreateSetParameterAction(const char* const& nameKey, int paramIndex,
                                                                  float oldValue, float newValue,
                                                                  ChangeCallback onChange);

private:
    boost::intrusive_ptr<hbe::AudioComponent> mComponent;
};

} // namespace app
