/*
 * Builds the undoable actions for one clip's fades and its automatic crossfade setting, without
 * posting them. The caller supplies the old and new values and posts the result, alone or inside a
 * compound action.
 */
#include "Multitrack/AudioClipEditor.h"

#include <utility>

#include "Localization/LocString.h"
#include "Multitrack/AudioClipActions.h"
#include "hbe/Clip.h"

namespace app {

namespace {

// One constant serves both the description getter, which returns it unlocalized, and the action,
// which gets the localized text, so the two cannot drift apart.
const char* const kFadeInName = "$$$/app/AudioClipEditor/AdjustFadeIn=Adjust Fade In";
const char* const kFadeOutName = "$$$/app/AudioClipEditor/AdjustFadeOut=Adjust Fade Out";

} // namespace

// Does not test for a null clip; the fade commands of MultitrackDocument do so before they call.
boost::intrusive_ptr<AudioClipEditor> AudioClipEditor::Create(ClipPtr clip) { return new AudioClipEditor(std::move(clip)); }

AudioClipEditor::AudioClipEditor(ClipPtr clip) : mClip(std::move(clip)) {}

AudioClipEditor::~AudioClipEditor() = default;

const char* AudioClipEditor::GetFadeInDescription() { return kFadeInName; }

const char* AudioClipEditor::GetFadeOutDescription() { return kFadeOutName; }

// The partners tell what happens to the link: null to a clip makes a crossfade, a clip to null
// dissolves it, and the same clip twice keeps it while the curve changes.
AudioClipEditor::ActionPtr AudioClipEditor::CreateSetFadeInAction(const hbe::FadeParams& oldFade,
                                                                  const hbe::FadeParams& newFade,
                                                                  const ClipPtr& oldPartner,
                                                                  const ClipPtr& newPartner, bool mergeable)
{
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
    // The name follows the new value, so the undo entry tells which way the setting went.
    const char* key = allowed ? "$$$/app/AudioClipEditor/AutoCrossfadesEnabled=Clip Automatic Crossfades Enabled"
                              : "$$$/app/AudioClipEditor/AutoCrossfadesDisabled=Clip Automatic Crossfades Disabled";
    return new SetAutoCrossfadeAllowedAction(GetLocString(key), mClip, allowed);
}

} // namespace app
