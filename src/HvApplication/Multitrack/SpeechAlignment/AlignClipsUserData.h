#pragma once
// Speech alignment of clips: a re-recorded line (the target clip) is made to follow the timing of
// a reference (source) clip. This folder holds the two records an alignment carries from its
// set-up through the renders of stretched clips to the analysis and its completion; the members
// of the session that run it are MultitrackDocument's (SpeechAlignment/private/).

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace hbe {
class AudioSourceSequenceClip;
}

namespace app {

/// What the caller asked for, passed by value from step to step. The three numbers and the first
/// flag go to the analysis unchanged (their meaning is hbe::VoxmatchAnalyzeOperation's); the
/// second flag is the completion's (add the result to the session).
struct AlignClipsUserData {
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> sourceClip;
    int32_t option1 = 0;
    boost::intrusive_ptr<hbe::AudioSourceSequenceClip> targetClip;
    int32_t option2 = 0;
    int32_t option3 = 0;
    bool flag1 = false;
    bool flag2 = false;
};

} // namespace app
