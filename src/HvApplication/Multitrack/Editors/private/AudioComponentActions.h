#pragma once
// The actions of AudioComponentEditor. Each finds its parameter when it is built; an index the
// component does not have leaves the parameter empty and the action without effect.

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>

#include "Undo/PlaybackSafeAction.h"
#include "hbe/AudioComponent.h"
#include "hbe/AudioParam.h"
#include "hvc/KeyframeContainer.h"

namespace app {

class SetKeyframesAction : public PlaybackSafeAction {
public:
    SetKeyframesAction(const zvcore::UTF16String& name, bool mergeable,
                       boost::intrusive_ptr<hbe::AudioComponent> component, int paramIndex,
                       const hvc::KeyframeSet& oldKeyframes, const hvc::KeyframeSet& newKeyframes);
    /// The old keyframes as the curve they were taken from; the new ones moved in.
    SetKeyframesAction(const zvcore::UTF16String& name, bool mergeable,
                       boost::intrusive_ptr<hbe::AudioComponent> component, int paramIndex,
                       std::shared_ptr<const hvc::KeyframeCurve> oldCurve, hvc::KeyframeSet newKeyframes);
    ~SetKeyframesAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioComponent> mComponent;
    boost::intrusive_ptr<hbe::AudioParam> mParam;
    // Kept as curves, so that redo and undo swap them in without copying the sets.
    std::shared_ptr<const hvc::KeyframeCurve> mOldKeyframes;
    std::shared_ptr<const hvc::KeyframeCurve> mNewKeyframes;
};

class SetDefaultValueAction : public PlaybackSafeAction {
public:
    SetDefaultValueAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioComponent> component,
                          int paramIndex, float oldDefault, float newDefault);
    ~SetDefaultValueAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioComponent> mComponent;
    boost::intrusive_ptr<hbe::AudioParam> mParam;
    float mOldDefault;
    float mNewDefault;
};

class SplinesKeyframeAction : public PlaybackSafeAction {
public:
    /// The bool is not read: each redo toggles.
    SplinesKeyframeAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioComponent> component,
                          int paramIndex, bool ignored);
    ~SplinesKeyframeAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    boost::intrusive_ptr<hbe::AudioComponent> mComponent;
    boost::intrusive_ptr<hbe::AudioParam> mParam;
    // As found by the latest redo.
    bool mSplinesWereOn = false;
};

class SetParameterAction : public PlaybackSafeAction {
public:
    SetParameterAction(const zvcore::UTF16String& name, boost::intrusive_ptr<hbe::AudioComponent> component,
                       int paramIndex, float oldValue, float newValue, boost::function<void()> onChange);
    ~SetParameterAction() override;

protected:
    void RedoSelf() override;
    void UndoSelf() override;

private:
    void Apply(float value);

    boost::intrusive_ptr<hbe::AudioComponent> mComponent;
    // The component answers an index it does not have by changing nothing.
    int mParamIndex;
    float mOldValue;
    float mNewValue;
    boost::function<void()> mOnChange;
};

} // namespace app
