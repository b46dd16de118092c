#pragma once
// Makes the players of the back end, and keeps the process-wide tuning they are made with.

#include <cstdint>

#include <boost/intrusive_ptr.hpp>

namespace zvplayer {
class Player;
}

namespace hbe {

class AudioSequence;
class MultitrackSequence;

class NewPlayerFactory {
public:
    /// A new player of the sequence, stopped at position 0; it keeps the sequence while it lives.
    /// Null for a null sequence.
    static boost::intrusive_ptr<zvplayer::Player> Create(const boost::intrusive_ptr<AudioSequence>& sequence);
    /// A new player of the session's mix, stopped at position 0; it keeps the sequence while it
    /// lives. Null for a null sequence. Whoever plays a session through it marks it multitrack
    /// (zvplayer::Player::SetMultitrack).
    static boost::intrusive_ptr<zvplayer::Player> Create(const boost::intrusive_ptr<MultitrackSequence>& sequence);

    /// How many buffers of offline-processed audio are fetched ahead of playback; kept as given,
    /// 8 until set.
    static void SetNumOfflineProcessPrefetchBuffers(int32_t count);
    static int32_t GetNumOfflineProcessPrefetchBuffers();
    /// How many of those buffers must be ready before playback starts; kept as given, 8 until set.
    static void SetNumOfflineProcessPrefetchBuffersNeededToStartPlayback(int32_t count);
    static int32_t GetNumOfflineProcessPrefetchBuffersNeededToStartPlayback();

    NewPlayerFactory() = delete;
};

} // namespace hbe
