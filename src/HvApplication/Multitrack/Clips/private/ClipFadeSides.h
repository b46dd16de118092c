#pragma once
// How the clip's fades read for the drag and fade commands. A clip made without a fade-out keeps
// an empty one at offset 0; an empty fade-out stands at the clip's end, where a handle starts.

#include "hbe/Clip.h"
#include "hbe/FadeParams.h"

namespace app {

inline hbe::FadeParams FadeOutAtEnd(const hbe::AudioClip& clip)
{
    hbe::FadeParams fade = clip.GetFadeOutParams();
    if (fade.beginOffset == fade.endOffset)
        fade.beginOffset = fade.endOffset = clip.GetDuration();
    return fade;
}

} // namespace app
