#include "hbe/AudioSequence.h"

namespace hbe {

void AudioSequence::NotifyAudioChanged(int64_t start, int64_t removed, int64_t inserted)
{
    // Keeps the sequence alive while slots run, even if one drops the last other reference.
    boost::intrusive_ptr<AudioSequence> self(this);
    audioChanged_(self, start, removed, inserted);
}

void AudioSequence::NotifyFormatChanged(const AudioFormat& previous, const AudioFormat& now)
{
    boost::intrusive_ptr<AudioSequence> self(this);
    formatChanged_(self, previous, now);
}

} // namespace hbe
