/*
 * Keeps a stream's play list behind one mutex and copies it whole in and out, so a caller works on
 * its own snapshot. The audio stream's half owns two signals and raises them when it is told of a
 * loop-back or a new duration.
 */
#include "zvplayer/PlaybackStream.h"

#include "zvplayer/AudioPlaybackStream.h"
#include "zvplayer/PlayerSignals.h"

namespace zvplayer {

void PlaybackStream::SetPlayListData(const PlayListData& data)
{
    std::lock_guard guard(playListMutex_);
    playList_ = data;
}

void PlaybackStream::ClearPlayList()
{
    std::lock_guard guard(playListMutex_);
    playList_ = PlayListData();
}

PlayListData PlaybackStream::GetPlayListData() const
{
    std::lock_guard guard(playListMutex_);
    return playList_;
}

bool PlaybackStream::HasPlayListRegions() const
{
    std::lock_guard guard(playListMutex_);
    return !playList_.entries.empty();
}

// Reports an empty queue, 0 used of 0; both outputs are always written.
void PlaybackStream::GetCommandQueueSizeInfo(int64_t& capacity, int64_t& used) const
{
    capacity = 0;
    used = 0;
}

} // namespace zvplayer

// ---- AudioPlaybackStream

namespace zvplayer {

AudioPlaybackStream::AudioPlaybackStream()
    : loopedBack_(std::make_unique<StreamLoopedBackSignal>()),
      durationChanged_(std::make_unique<StreamDurationChangedSignal>())
{
}

AudioPlaybackStream::~AudioPlaybackStream() = default;

StreamLoopedBackSignal& AudioPlaybackStream::GetStreamLoopedBackSignal() { return *loopedBack_; }

// The temporary pointer holds a reference while the slots run, so a slot that drops its own does
// not destroy the stream under the call.
void AudioPlaybackStream::NotifyStreamLoopedBack() { (*loopedBack_)(boost::intrusive_ptr<PlaybackStream>(this)); }

StreamDurationChangedSignal& AudioPlaybackStream::GetStreamDurationChangedSignal() { return *durationChanged_; }

void AudioPlaybackStream::NotifyStreamDurationChanged(int64_t oldDuration, int64_t newDuration)
{
    (*durationChanged_)(oldDuration, newDuration);
}

} // namespace zvplayer
