/*
 * Detaches a clip from its proxy source sequence and clears the dirty mark with it, so no stale
 * mark outlives the proxy; a null clip is ignored.
 */
#include "Multitrack/Clips/MusicRetargetUtils.h"

#include "hbe/AudioSourceSequence.h"
#include "Multitrack/Document/MultitrackDocument.h"
#include "hbe/Clip.h"

namespace app::MusicRetargetUtils {

void ResetClip(const boost::intrusive_ptr<hbe::AudioSourceSequenceClip>& clip, uint32_t)
{
    if (!clip)
        return;
    clip->SetProxyAudioSourceSequence(nullptr);
    clip->SetProxyAudioSourceSequenceDirty(false);
}

bool RestoreRetargetedClipsOnLoad(const boost::intrusive_ptr<MultitrackDocument>&) { return true; }

} // namespace app::MusicRetargetUtils
