/*
 * Works out how a clip's channels feed the channels of the track that holds it, giving the layout,
 * the source channels and a gain matrix that belong together. It settles the sources first, then
 * the track's channel count and layout, and last the gains, from detail::ChannelMatrix or else
 * from a plain rule. The results move into the output only at the end, so a return of false leaves
 * it untouched.
 */
#include "hbe/ClipChannelMix.h"

#include <algorithm>

#include "hbe/AudioSourceSequence.h"
#include "hbe/AudioTrack.h"
#include "hbe/Clip.h"
#include "hbe/MultitrackSequence.h"
#include "mix/MixSnapshot.h"

namespace hbe {

bool GetClipChannelMix(const MultitrackSequence& sequence, const boost::intrusive_ptr<Clip>& clip, ClipChannelMix& out)
{
    const auto* audioClip = dynamic_cast<const AudioSourceSequenceClip*>(clip.get());
    const boost::intrusive_ptr<AudioSourceSequence> played =
        audioClip ? audioClip->GetPlaybackAudioSourceSequence() : nullptr;
    const auto* track = dynamic_cast<const AudioTrack*>(sequence.TrackForClip(clip).get());
    if (!played || !track || played->GetChannelCount() <= 0)
        return false;

    // The clip's channels, as the mix snapshot takes them.
    const zvmediatypes::AudioChannelLayout all = played->GetAudioFormat().GetChannelLayout();
    zvmediatypes::AudioChannelLayout from;
    std::vector<int> sources;
    const std::vector<int64_t>& partial = audioClip->GetPartialSourceChannels();
    if (partial.empty())
        for (int c = 0; c < played->GetChannelCount(); ++c)
            sources.push_back(c);
    // Order and repeats are kept and indices out of range dropped: {1, 5} on a stereo source gives
    // {1}.
    for (int64_t c : partial)
        if (c >= 0 && c < played->GetChannelCount())
            sources.push_back(int(c));
    if (sources.empty())
        return false;
    for (int c : sources)
        from.push_back(size_t(c) < all.size() ? all[size_t(c)] : zvmediatypes::kAudioChannel_Unknown);

    // The track's channels, as the mix counts them: its own, else the session's.
    const zvmediatypes::AudioChannelLayout session = sequence.GetAudioFormat().GetChannelLayout();
    const int channels = track->GetAudioFormat().GetChannelCount() > 0 ? track->GetAudioFormat().GetChannelCount()
                                                                       : int(session.size());
    if (channels <= 0)
        return false;
    const zvmediatypes::AudioChannelLayout own = track->GetAudioFormat().GetChannelLayout();
    zvmediatypes::AudioChannelLayout layout = own;
    // A layout counts only if it has exactly as many entries as there are channels; failing both,
    // every channel is marked unknown.
    if (int(layout.size()) != channels)
        layout = int(session.size()) == channels
                     ? session
                     : zvmediatypes::AudioChannelLayout(size_t(channels), zvmediatypes::kAudioChannel_Unknown);

    const size_t cs = sources.size(), cd = size_t(channels);
    std::vector<float> gains;
    // Only the track's own layout is used for the matrix; one borrowed from the session describes
    // the output but does not shape the gains.
    if (int(own.size()) == channels)
        gains = detail::ChannelMatrix(from, own);
    // The gain from source s into channel d lies at d * cs + s. Three sources into two channels
    // make six gains, with 1 at indices 0 and 4, so the third source is not heard.
    if (gains.size() != cs * cd) {
        // The plain rule of the mix: as it is for the same count, a mono clip into every channel,
        // anything into mono as the mean, otherwise channel by channel.
        gains.assign(cs * cd, 0.0f);
        if (cs == cd || (cs > 1 && cd > 1)) {
            for (size_t c = 0; c < std::min(cs, cd); ++c)
                gains[c * cs + c] = 1.0f;
        } else if (cs == 1) {
            for (size_t d = 0; d < cd; ++d)
                gains[d] = 1.0f;
        } else {
            // Four sources into mono get 0.25 each.
            for (size_t s = 0; s < cs; ++s)
                gains[s] = 1.0f / float(cs);
        }
    }
    out.layout = std::move(layout);
    out.sourceChannels = std::move(sources);
    out.gains = std::move(gains);
    return true;
}

} // namespace hbe
