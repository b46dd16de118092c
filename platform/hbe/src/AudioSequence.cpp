/*
 * Announces changes of a sequence's audio or format, first to the clips that play it and then to
 * the signal's slots.
 */
#include "hbe/AudioSequence.h"

#include "hbe/Clip.h"

namespace hbe {

void AudioSequence::NotifyAudioChanged(int64_t start, int64_t removed, int64_t inserted)
{
    // Keeps the sequence alive while slots run, even if one drops the last other reference.
    boost::intrusive_ptr<AudioSequence> self(this);
    TellPlayingClips();
    audioChanged_(self, start, removed, inserted);
}

void AudioSequence::NotifyFormatChanged(const AudioFormat& previous, const AudioFormat& now)
{
    boost::intrusive_ptr<AudioSequence> self(this);
    TellPlayingClips();
    formatChanged_(self, previous, now);
}

void AudioSequence::AddPlayingClip(AudioSourceSequenceClip* clip)
{
    const std::lock_guard<std::mutex> hold(playingMutex_);
    playing_.insert(clip);
}

void AudioSequence::RemovePlayingClip(AudioSourceSequenceClip* clip)
{
    const std::lock_guard<std::mutex> hold(playingMutex_);
    playing_.erase(clip);
}

void AudioSequence::TellPlayingClips()
{
    // Held across the calls, so no clip can be removed while it is being told.
    // HearPlayedSequenceChanged must therefore not add or remove playing clips on this sequence:
    // std::mutex cannot be locked twice by one thread.
    const std::lock_guard<std::mutex> hold(playingMutex_);
    for (AudioSourceSequenceClip* clip : playing_)
        clip->HearPlayedSequenceChanged();
}

} // namespace hbe
