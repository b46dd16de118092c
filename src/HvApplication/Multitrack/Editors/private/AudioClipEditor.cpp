/*
 * Builds the undoable actions for one audio clip: fades with their crossfade partners, the
 * automatic crossfade setting, and the rescaling of keyframes after a change of stretch ratio.
 * Building an action leaves the clip as it is; the action's redo makes the change. The actions
 * hold the clip or its components themselves, so they do not need the editor afterwards.
 */
#include "Multitrack/Editors/AudioClipEditor.h"

#include <utility>

#include "Localization/LocString.h"
#include "Multitrack/Editors/AudioClipActions.h"
#include "Multitrack/Editors/AudioComponentEditor.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/AudioComponent.h"
#include "hbe/Clip.h"
#include "hbe/StretchParameters.h"
#include "zvundo/MultiAction.h"

namespace app {

namespace {

const char* const kFadeInName = "$$$/app/AudioClipEditor/AdjustFadeIn=Adjust Fade In";
const char* const kFadeOutName = "$$$/app/AudioClipEditor/AdjustFadeOut=Adjust Fade Out";

} // namespace

boost::intrusive_ptr<AudioClipEditor> AudioClipEditor::Create(ClipPtr clip) { return new AudioClipEditor(std::move(clip)); }

AudioClipEditor::AudioClipEditor(ClipPtr clip) : mClip(std::move(clip)) {}

AudioClipEditor::~AudioClipEditor() = default;

// Returns the key, not the localised text; CreateSetFadeInAction passes the same key through
// GetLocString.
const char* AudioClipEditor::GetFadeInDescription() { return kFadeInName; }

const char* AudioClipEditor::GetFadeOutDescription() { return kFadeOutName; }

AudioClipEditor::ActionPtr AudioClipEditor::CreateSetFadeInAction(const hbe::FadeParams& oldFade,
                                                                  const hbe::FadeParams& newFade,
                                                                  const ClipPtr& oldPartner,
                                                                  const ClipPtr& newPartner, bool mergeable)
{
    // The editor neither reads the old fade nor looks for partners: the caller supplies them, and
    // a null partner means there is none before or after the change.
    return new SetFadeInAction(GetLocString(kFadeInName), mClip, oldFade, newFade, oldPartner, newPartner, mergeable);
}

AudioClipEditor::ActionPtr AudioClipEditor::CreateSetFadeOutAction(const hbe::FadeParams& oldFade,
                                                                   const hbe::FadeParams& newFade,
                                                                   const ClipPtr& oldPartner,
                                                                   const ClipPtr& newPartner, bool mergeable)
{
    return new SetFadeOutAction(GetLocString(kFadeOutName), mClip, oldFade, newFade, oldPartner, newPartner,
                                mergeable);
}

AudioClipEditor::ActionPtr AudioClipEditor::CreateSetAutoCrossfadeAllowedAction(bool allowed)
{
    const char* key = allowed ? "$$$/app/AudioClipEditor/AutoCrossfadesEnabled=Clip Automatic Crossfades Enabled"
                              : "$$$/app/AudioClipEditor/AutoCrossfadesDisabled=Clip Automatic Crossfades Disabled";
    return new SetAutoCrossfadeAllowedAction(GetLocString(key), mClip, allowed);
}

// Gathers one keyframe action for each parameter that has keyframes, across the clip's components,
// into a single undo step. Returns null when there is no clip or nothing to stretch, so callers
// have to check the result.
AudioClipEditor::ActionPtr AudioClipEditor::CreateStretchClipKeyframesAction(double oldRatio, double newRatio)
{
    if (!mClip)
        return nullptr;
    boost::intrusive_ptr<zvundo::MultiAction> compound(
        new zvundo::MultiAction(GetLocString("$$$/app/AudioClipEditor/StretchKeyframes=Stretch Keyframes")));
    compound->SetActionType(kHistoryActionType_MuteClips);
    for (hbe::ComponentSlot slot : mClip->GetComponentSlots()) {
        boost::intrusive_ptr<hbe::AudioComponent> component = mClip->GetComponent(slot);
        if (!component)
            continue;
        // Needed only for this pass: each action keeps its own reference to the component.
        boost::intrusive_ptr<AudioComponentEditor> editor = AudioComponentEditor::Create(component);
        for (const auto& [index, container] : component->GetAllNonEmptyKeyframes()) {
            const hvc::KeyframeSet keyframes = container.GetKeyframes();
            hvc::KeyframeSet stretched;
            // Taken by value because its time is changed; the original set must stay intact, as it
            // is what undo puts back.
            for (hvc::KeyframeBase<float> keyframe : keyframes) {
                keyframe.SetTime(hbe::UpdateValueFromStretchRatioChange(keyframe.GetTime(), oldRatio, newRatio));
                stretched.insert(stretched.end(), keyframe);
            }
            compound->AddAction(editor->CreateSetKeyframesAction(kDeleteKeyframesDescription, false, int(index),
                                                                 keyframes, stretched));
        }
    }
    // An empty compound would make an undo step that changes nothing.
    if (compound->empty())
        return nullptr;
    return compound;
}

} // namespace app
