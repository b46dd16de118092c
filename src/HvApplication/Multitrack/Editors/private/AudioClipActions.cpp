/*
 * Makes undoable changes to an audio clip's fades, automatic crossfade setting and source
 * channels. A fade change can touch three clips: the clip itself, the partner it was crossfaded
 * with and the partner it is to be crossfaded with. The constructors record the partners' fades
 * and links, redo writes the new state and notes whether it unlinked the old partner, and undo
 * goes back by that note and the records. Build each action while the clips are still in their old
 * state.
 */
#include "Multitrack/Editors/AudioClipActions.h"

#include <algorithm>
#include <utility>

#include "Multitrack/Clips/private/CrossfadePartner.h"
#include "Undo/HistoryActionTypes.h"
#include "hbe/Clip.h"
#include "zvaudiodsp/Fade.h"

namespace app {

float VerticalModifierFor(const hbe::FadeParams& fade)
{
    const float shape = float(fade.shape);
    return fade.logarithmic ? dsp::GetLogVerticalModifier(shape) : dsp::GetCosineVerticalModifier(shape);
}

// Derives the fade for the other side of a crossfade. The offsets are still those of `fade` on
// return, so they have to be replaced by positions in the partner clip before use.
hbe::FadeParams MakePartnerFade(const hbe::FadeParams& fade, bool partnerIsFadeIn)
{
    hbe::FadeParams partner = fade;
    partner.fadeIn = partnerIsFadeIn;
    // With symmetricLink the partner keeps the same shape; otherwise it gets the opposite shape
    // for a constant-power crossfade, from the same curve family.
    if (!partner.symmetricLink)
        partner.shape = fade.logarithmic ? dsp::GetOppositeFadeShapeValForConstantPowerCrossfade_Log(fade.shape)
                                         : dsp::GetOppositeFadeShapeValForConstantPowerCrossfade_Cosine(fade.shape);
    // Must follow the shape change: the copied modifier belongs to the shape of `fade`.
    partner.verticalModifier = VerticalModifierFor(partner);
    return partner;
}

// ---- SetFadeInAction

SetFadeInAction::SetFadeInAction(const zvcore::UTF16String& name, ClipPtr clip, const hbe::FadeParams& oldFade,
                                 const hbe::FadeParams& newFade, ClipPtr oldPartner, ClipPtr newPartner,
                                 bool mergeable)
    : PlaybackSafeAction(true, mergeable, name),
      mClip(std::move(clip)),
      mNewFade(newFade),
      mOldFade(oldFade),
      mNewPartner(std::move(newPartner)),
      mOldPartner(std::move(oldPartner))
{
    SetActionType(kHistoryActionType_ApplyAudioFadeIn);
    if (mOldPartner)
        mOldPartnerOldFadeOut = mOldPartner->GetFadeOutParams();
    if (mNewPartner) {
        mNewPartnerOldTail = mNewPartner->GetTailCrossfadeClip();
        mNewPartnerOldFadeOut = mNewPartner->GetFadeOutParams();
        mNewPartnerOldFadeIn = mNewPartner->GetFadeInParams();
        mPartnerFade = MakePartnerFade(mNewFade, false);
    }
}

SetFadeInAction::~SetFadeInAction() = default;

void SetFadeInAction::RedoSelf()
{
    if (!mClip)
        return;
    const int64_t length = mNewFade.endOffset - mNewFade.beginOffset;
    // A fade of zero length means no crossfade, so neither clip is linked to the other, and the
    // partner gets an empty fade-out at its end.
    mClip->SetHeadCrossfadeClip(length != 0 ? mNewPartner : nullptr);
    mClip->SetFadeInParams(mNewFade);

    if (mNewPartner) {
        // Placed from the partner's end as it is now, which may differ from when this was built.
        const int64_t duration = mNewPartner->GetDuration();
        // With a new fade of 0 to 4800 and a partner lasting 48000, the partner fades out from
        // 43200 to 48000.
        mPartnerFade.endOffset = duration;
        mPartnerFade.beginOffset = duration - length;
        mNewPartner->SetTailCrossfadeClip(length != 0 ? mClip : nullptr);
        mNewPartner->SetFadeOutParams(mPartnerFade);
        // The partner's own fade-in never runs into the crossfade, unless a crossfade of its own
        // decides it.
        if (!mNewPartner->GetHeadCrossfadeClip()) {
            hbe::FadeParams fadeIn = mNewPartner->GetFadeInParams();
            // With a crossfade starting at 43200, a fade-in of 0 to 45000 is cut to end at 43200.
            // One of 44000 to 46000 starts inside the crossfade, so the max collapses it to 44000
            // instead of letting it end before it begins.
            if (fadeIn.endOffset > fadeIn.beginOffset && fadeIn.endOffset > mPartnerFade.beginOffset) {
                fadeIn.endOffset = std::max(fadeIn.beginOffset, mPartnerFade.beginOffset);
                mNewPartner->SetFadeInParams(fadeIn);
            }
        }
    }

    // Worked out afresh on each redo, since the old partner's link may have changed since the last
    // one.
    mUnlinkedOldPartner = false;
    // The old partner is touched only if it is a different clip from the new one and its tail
    // still points here. Its fade-out then collapses to its end: 43200 to 48000 becomes 48000 to
    // 48000.
    if (mOldPartner && mOldPartner != mNewPartner && mOldPartner->GetTailCrossfadeClip() == mClip) {
        mOldPartner->SetTailCrossfadeClip(nullptr);
        hbe::FadeParams fadeOut = mOldPartner->GetFadeOutParams();
        fadeOut.beginOffset = fadeOut.endOffset;
        mOldPartner->SetFadeOutParams(fadeOut);
        mUnlinkedOldPartner = true;
    }
}

void SetFadeInAction::UndoSelf()
{
    if (!mClip)
        return;
    mClip->SetHeadCrossfadeClip(mOldPartner);
    mClip->SetFadeInParams(mOldFade);
    // An old partner that redo left alone (its tail was linked elsewhere) stays as it is.
    if (mOldPartner && mUnlinkedOldPartner) {
        mOldPartner->SetTailCrossfadeClip(mClip);
        mOldPartner->SetFadeOutParams(mOldPartnerOldFadeOut);
    }
    // When the old and new partner are the same clip, redo never marks it as unlinked, so the
    // block above is skipped and this one restores it.
    if (mNewPartner) {
        mNewPartner->SetTailCrossfadeClip(mNewPartnerOldTail);
        mNewPartner->SetFadeOutParams(mNewPartnerOldFadeOut);
        mNewPartner->SetFadeInParams(mNewPartnerOldFadeIn);
    }
    mUnlinkedOldPartner = false;
}

// ---- SetFadeOutAction

SetFadeOutAction::SetFadeOutAction(const zvcore::UTF16String& name, ClipPtr clip, const hbe::FadeParams& oldFade,
                                   const hbe::FadeParams& newFade, ClipPtr oldPartner, ClipPtr newPartner,
                                   bool mergeable)
    : PlaybackSafeAction(true, mergeable, name),
      mClip(std::move(clip)),
      mNewFade(newFade),
      mOldFade(oldFade),
      mNewPartner(std::move(newPartner)),
      mOldPartner(std::move(oldPartner))
{
    SetActionType(kHistoryActionType_ApplyAudioFadeOut);
    if (mOldPartner)
        mOldPartnerOldFadeIn = mOldPartner->GetFadeInParams();
    if (mNewPartner) {
        mNewPartnerOldHead = mNewPartner->GetHeadCrossfadeClip();
        mNewPartnerOldFadeIn = mNewPartner->GetFadeInParams();
        mNewPartnerOldFadeOut = mNewPartner->GetFadeOutParams();
        // Unlike the partner's fade in SetFadeInAction, this one does not depend on the partner's
        // duration, so it is final here. A new fade-out of 43200 to 48000 gives a partner fade-in
        // of 0 to 4800.
        mPartnerFade = MakePartnerFade(mNewFade, true);
        mPartnerFade.beginOffset = 0;
        mPartnerFade.endOffset = mNewFade.endOffset - mNewFade.beginOffset;
    }
}

SetFadeOutAction::~SetFadeOutAction() = default;

void SetFadeOutAction::RedoSelf()
{
    if (!mClip)
        return;
    const int64_t length = mNewFade.endOffset - mNewFade.beginOffset;
    mClip->SetTailCrossfadeClip(length != 0 ? mNewPartner : nullptr);
    mClip->SetFadeOutParams(mNewFade);

    if (mNewPartner) {
        mNewPartner->SetHeadCrossfadeClip(length != 0 ? mClip : nullptr);
        mNewPartner->SetFadeInParams(mPartnerFade);
        // The partner's own fade-out starts no earlier than the crossfade ends, unless a
        // crossfade of its own decides it.
        if (!mNewPartner->GetTailCrossfadeClip()) {
            hbe::FadeParams fadeOut = mNewPartner->GetFadeOutParams();
            // With a crossfade ending at 4800, a fade-out of 3000 to 48000 is moved to start at
            // 4800; one of 3000 to 4000 lies wholly inside it and collapses to 4000.
            if (fadeOut.endOffset > fadeOut.beginOffset && fadeOut.beginOffset < mPartnerFade.endOffset) {
                fadeOut.beginOffset = std::min(fadeOut.endOffset, mPartnerFade.endOffset);
                mNewPartner->SetFadeOutParams(fadeOut);
            }
        }
    }

    mUnlinkedOldPartner = false;
    if (mOldPartner && mOldPartner != mNewPartner && mOldPartner->GetHeadCrossfadeClip() == mClip) {
        mOldPartner->SetHeadCrossfadeClip(nullptr);
        hbe::FadeParams fadeIn = mOldPartner->GetFadeInParams();
        // Collapses to the start, the edge where the crossfade was: 0 to 4800 becomes 0 to 0.
        fadeIn.endOffset = fadeIn.beginOffset;
        mOldPartner->SetFadeInParams(fadeIn);
        mUnlinkedOldPartner = true;
    }
}

void SetFadeOutAction::UndoSelf()
{
    if (!mClip)
        return;
    mClip->SetTailCrossfadeClip(mOldPartner);
    mClip->SetFadeOutParams(mOldFade);
    if (mOldPartner && mUnlinkedOldPartner) {
        mOldPartner->SetHeadCrossfadeClip(mClip);
        mOldPartner->SetFadeInParams(mOldPartnerOldFadeIn);
    }
    // Both fades go back, because redo may have moved the start of the fade-out as well as setting
    // the fade-in.
    if (mNewPartner) {
        mNewPartner->SetHeadCrossfadeClip(mNewPartnerOldHead);
        mNewPartner->SetFadeInParams(mNewPartnerOldFadeIn);
        mNewPartner->SetFadeOutParams(mNewPartnerOldFadeOut);
    }
    mUnlinkedOldPartner = false;
}

// ---- SetAutoCrossfadeAllowedAction

SetAutoCrossfadeAllowedAction::SetAutoCrossfadeAllowedAction(const zvcore::UTF16String& name,
                                                             boost::intrusive_ptr<hbe::AudioClip> clip, bool allowed)
    : PlaybackSafeAction(true, false, name),
      mClip(std::move(clip)),
      mNewAllowed(allowed),
      mOldAllowed(mClip ? mClip->IsAutoCrossfadeAllowed() : allowed)
{
    // The old setting was read through mClip, so mClip has to be declared before mOldAllowed.
    // Without a clip both values equal `allowed` and neither is applied.
    SetActionType(kHistoryActionType_ClipAutoCrossfade);
}

SetAutoCrossfadeAllowedAction::~SetAutoCrossfadeAllowedAction() = default;

void SetAutoCrossfadeAllowedAction::RedoSelf()
{
    if (mClip)
        mClip->SetAutoCrossfadeAllowed(mNewAllowed);
}

void SetAutoCrossfadeAllowedAction::UndoSelf()
{
    if (mClip)
        mClip->SetAutoCrossfadeAllowed(mOldAllowed);
}

// ---- SetSourceChannelRoutingAction

SetSourceChannelRoutingAction::SetSourceChannelRoutingAction(const zvcore::UTF16String& name,
                                                             boost::intrusive_ptr<hbe::AudioClip> clip,
                                                             const std::vector<int64_t>& oldChannels,
                                                             const std::vector<int64_t>& newChannels, bool mergeable)
    : PlaybackSafeAction(true, mergeable, name),
      mClip(std::move(clip)),
      mOldChannels(oldChannels),
      mNewChannels(newChannels)
{
    SetActionType(kHistoryActionType_ConvertSampleType);
}

SetSourceChannelRoutingAction::~SetSourceChannelRoutingAction() = default;

void SetSourceChannelRoutingAction::RedoSelf()
{
    if (mClip)
        mClip->SetPartialSourceChannels(mNewChannels);
}

void SetSourceChannelRoutingAction::UndoSelf()
{
    // The old list is the one the caller passed, not one read from the clip, so undo is exact only
    // if it matched the clip before the first redo.
    if (mClip)
        mClip->SetPartialSourceChannels(mOldChannels);
}

} // namespace app
