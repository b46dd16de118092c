/*
 * Builds and carries out the undoable edits of one audio component's parameters: keyframes,
 * default value, spline mode and plain value. AudioComponentEditor only creates the actions,
 * localising the name and passing on its component; the parameter changes when redo runs. The
 * keyframe, default value and spline actions look the parameter up once, in their constructor, and
 * then work on its keyframe container, whereas SetParameterAction keeps the index and goes through
 * the component each time.
 */
#include "Multitrack/Editors/AudioComponentEditor.h"

#include <utility>

#include "Localization/LocString.h"
#include "Multitrack/Editors/private/AudioComponentActions.h"
#include "Undo/HistoryActionTypes.h"

namespace app {

// AudioClipEditor.cpp uses one of these keys as well. A const pointer at namespace scope is local
// to its file unless it was first declared extern, so these depend on such a declaration in an
// included header.
const char* const kInsertKeyframeDescription = "$$$/app/AudioComponentEditor/AddKeyframe=Add Keyframe";
const char* const kModifyKeyframesDescription = "$$$/app/AudioComponentEditor/ModifyKeyframes=Modify Keyframes";
const char* const kDeleteKeyframesDescription = "$$$/app/AudioComponentEditor/DeleteKeyframes=Delete Keyframes";

namespace {

// Gives null when the component or its parameter list is null; the actions take a null parameter
// as nothing to do.
boost::intrusive_ptr<hbe::AudioParam> FindParam(const boost::intrusive_ptr<hbe::AudioComponent>& component,
                                                int index)
{
    if (!component)
        return nullptr;
    boost::intrusive_ptr<hbe::AudioParams> params = component->GetAudioParams();
    return params ? params->GetAudioParam(index) : nullptr;
}

} // namespace

// ---- SetKeyframesAction

SetKeyframesAction::SetKeyframesAction(const zvcore::UTF16String& name, bool mergeable,
                                       boost::intrusive_ptr<hbe::AudioComponent> component, int paramIndex,
                                       const hvc::KeyframeSet& oldKeyframes, const hvc::KeyframeSet& newKeyframes)
    : PlaybackSafeAction(true, mergeable, name),
      mComponent(std::move(component)),
      mParam(FindParam(mComponent, paramIndex))
{
    // Both curves get the parameter's present default value and spline mode, so they differ only
    // in their keyframes: with a default of 0.5 and splines on, old and new both carry those. The
    // fallbacks 0.0 and false only let the curves be built without a parameter, when redo and undo
    // do nothing.
    const float defaultValue = mParam ? mParam->GetKeyframeContainer().GetDefaultValue() : 0.0f;
    const bool splines = mParam && mParam->GetKeyframeContainer().AreSplinesEnabled();
    mOldKeyframes = std::make_shared<const hvc::KeyframeCurve>(oldKeyframes, defaultValue, splines);
    mNewKeyframes = std::make_shared<const hvc::KeyframeCurve>(newKeyframes, defaultValue, splines);
    SetActionType(kHistoryActionType_ModifyKeyframes);
}

SetKeyframesAction::SetKeyframesAction(const zvcore::UTF16String& name, bool mergeable,
                                       boost::intrusive_ptr<hbe::AudioComponent> component, int paramIndex,
                                       std::shared_ptr<const hvc::KeyframeCurve> oldCurve,
                                       hvc::KeyframeSet newKeyframes)
    : PlaybackSafeAction(true, mergeable, name),
      mComponent(std::move(component)),
      mParam(FindParam(mComponent, paramIndex)),
      mOldKeyframes(oldCurve ? std::move(oldCurve) : std::make_shared<const hvc::KeyframeCurve>())
{
    // Here the default value and spline mode come from the old curve, not from the parameter. The
    // initialiser above replaces a null old curve by a default-built one, so mOldKeyframes can be
    // dereferenced.
    mNewKeyframes = std::make_shared<const hvc::KeyframeCurve>(std::move(newKeyframes), mOldKeyframes->GetDefaultValue(),
                                                               mOldKeyframes->AreSplinesEnabled());
    SetActionType(kHistoryActionType_ModifyKeyframes);
}

SetKeyframesAction::~SetKeyframesAction() = default;

void SetKeyframesAction::RedoSelf()
{
    // The curve is shared as const, so the action can hand over the same one on every redo.
    if (mParam)
        mParam->GetKeyframeContainer().SetKeyframesOf(mNewKeyframes, true);
}

void SetKeyframesAction::UndoSelf()
{
    if (mParam)
        mParam->GetKeyframeContainer().SetKeyframesOf(mOldKeyframes, true);
}

// ---- SetDefaultValueAction

SetDefaultValueAction::SetDefaultValueAction(const zvcore::UTF16String& name,
                                             boost::intrusive_ptr<hbe::AudioComponent> component, int paramIndex,
                                             float oldDefault, float newDefault)
    : PlaybackSafeAction(true, false, name),
      mComponent(std::move(component)),
      mParam(FindParam(mComponent, paramIndex)),
      mOldDefault(oldDefault),
      mNewDefault(newDefault)
{
    // The old default is the caller's and is not read from the parameter, so undo is exact only if
    // it matched the parameter before the first redo.
    SetActionType(kHistoryActionType_ModifyKeyframes);
}

SetDefaultValueAction::~SetDefaultValueAction() = default;

void SetDefaultValueAction::RedoSelf()
{
    if (mParam)
        mParam->GetKeyframeContainer().SetDefaultValue(mNewDefault);
}

void SetDefaultValueAction::UndoSelf()
{
    if (mParam)
        mParam->GetKeyframeContainer().SetDefaultValue(mOldDefault);
}

// ---- SplinesKeyframeAction

SplinesKeyframeAction::SplinesKeyframeAction(const zvcore::UTF16String& name,
                                             boost::intrusive_ptr<hbe::AudioComponent> component, int paramIndex,
                                             bool)
    : PlaybackSafeAction(true, false, name), mComponent(std::move(component)), mParam(FindParam(mComponent, paramIndex))
{
    SetActionType(kHistoryActionType_ModifyKeyframes);
}

SplinesKeyframeAction::~SplinesKeyframeAction() = default;

void SplinesKeyframeAction::RedoSelf()
{
    if (!mParam)
        return;
    hvc::KeyframeContainer& container = mParam->GetKeyframeContainer();
    // Read before switching, as undo needs it. If splines are on, redo stores true and turns them
    // off; if a later redo finds them off, it stores false and turns them on.
    mSplinesWereOn = container.AreSplinesEnabled();
    container.EnableSplines(!mSplinesWereOn);
}

void SplinesKeyframeAction::UndoSelf()
{
    // Puts back the recorded mode instead of toggling again, so the result does not depend on what
    // the mode is now.
    if (mParam)
        mParam->GetKeyframeContainer().EnableSplines(mSplinesWereOn);
}

// ---- SetParameterAction

SetParameterAction::SetParameterAction(const zvcore::UTF16String& name,
                                       boost::intrusive_ptr<hbe::AudioComponent> component, int paramIndex,
                                       float oldValue, float newValue, boost::function<void()> onChange)
    : PlaybackSafeAction(true, false, name),
      mComponent(std::move(component)),
      mParamIndex(paramIndex),
      mOldValue(oldValue),
      mNewValue(newValue),
      mOnChange(std::move(onChange))
{
    SetActionType(kHistoryActionType_SetComponentParameter);
}

SetParameterAction::~SetParameterAction() = default;

void SetParameterAction::RedoSelf() { Apply(mNewValue); }

void SetParameterAction::UndoSelf() { Apply(mOldValue); }

// The value is set before the callback runs, so the callback finds the component already changed.
// It runs on undo as well as redo, even when there is no component.
void SetParameterAction::Apply(float value)
{
    if (mComponent)
        mComponent->SetParam(mParamIndex, value);
    // An empty callback would throw in the middle of an undo step; the value is set regardless.
    if (mOnChange)
        mOnChange();
}

// ---- AudioComponentEditor

boost::intrusive_ptr<AudioComponentEditor>
AudioComponentEditor::Create(boost::intrusive_ptr<hbe::AudioComponent> component)
{
    // The returned intrusive_ptr takes the first reference. A null component is accepted: actions
    // made from it change no parameter.
    return new AudioComponentEditor(std::move(component));
}

AudioComponentEditor::AudioComponentEditor(boost::intrusive_ptr<hbe::AudioComponent> component)
    : mComponent(std::move(component))
{
}

AudioComponentEditor::~AudioComponentEditor() = default;

boost::intrusive_ptr<zvundo::Action>
AudioComponentEditor::CreateSetKeyframesAction(const char* const& nameKey, bool mergeable, int paramIndex,
                                               const hvc::KeyframeSet& oldKeyframes,
                                               const hvc::KeyframeSet& newKeyframes)
{
    return new SetKeyframesAction(GetLocString(nameKey), mergeable, mComponent, paramIndex, oldKeyframes,
                                  newKeyframes);
}

boost::intrusive_ptr<zvundo::Action>
AudioComponentEditor::CreateSetKeyframesFromCurveAction(const char* const& nameKey, bool mergeable, int paramIndex,
                                                        std::shared_ptr<const hvc::KeyframeCurve> oldCurve,
                                                        hvc::KeyframeSet newKeyframes)
{
    // The old curve is shared and the new set moved, which spares the copies of both sets that
    // CreateSetKeyframesAction needs.
    return new SetKeyframesAction(GetLocString(nameKey), mergeable, mComponent, paramIndex, std::move(oldCurve),
                                  std::move(newKeyframes));
}

boost::intrusive_ptr<zvundo::Action> AudioComponentEditor::CreateSetDefaultValueAction(int paramIndex,
                                                                                     float oldDefault,
                                                                                     float newDefault)
{
    return new SetDefaultValueAction(GetLocString(kModifyKeyframesDescription), mComponent, paramIndex, oldDefault,
                                     newDefault);
}

boost::intrusive_ptr<zvundo::Action> AudioComponentEditor::CreateKeyframeSplinesAction(int paramIndex, bool flag)
{
    return new SplinesKeyframeAction(GetLocString(kModifyKeyframesDescription), mComponent, paramIndex, flag);
}

boost::intrusive_ptr<zvundo::Action>
AudioComponentEditor::CreateSetParameterAction(const char* const& nameKey, int paramIndex, float oldValue,
                                               float newValue, ChangeCallback onChange)
{
    // With an old value of 0.25 and a new one of 0.75, redo sets 0.75 and undo 0.25, each followed
    // by onChange. The action keeps the callback, so whatever it captures has to stay valid for as
    // long as the action can be undone or redone.
    return new SetParameterAction(GetLocString(nameKey), mComponent, paramIndex, oldValue, newValue,
                                  std::move(onChange));
}

} // namespace app
