#pragma once
// One channel of an audio source sequence: its samples as a run of block references. The
// sequence makes, edits and owns its channels; callers hold them to name channels in groups.

#include <atomic>
#include <cstdint>
#include <memory>

#include "hbe/AudioSourceBlock.h"
#include "zvcore/utility/RefCountedObject.h"
#include "zvmediatypes/AudioChannelLayout.h"

namespace hbe {

class AudioSourceChannelGroupInterface;
class AudioSourceSequence;

namespace detail {
struct ChannelAccess;
}

class AudioSourceChannel : public zvcore::utility::RefCountedObject {
public:
    /// The channel's index: its position in its sequence, except in a copy of some channels of
    /// another sequence (CreateByCopy with a channel group), where each channel keeps the index
    /// it had there until the copy's format changes. Groups and selections key channels by
    /// position.
    int GetChannelIndex() const { return index_; }
    zvmediatypes::AudioChannelLabel GetChannelLabel() const { return label_; }
    /// Playback mute; the audio is unaffected. Set on the main thread, read by the player's thread.
    void SetMute(bool mute) { mute_.store(mute, std::memory_order_relaxed); }
    bool IsMute() const { return mute_.load(std::memory_order_relaxed); }
    int64_t GetLength() const;
    /// How many pieces hold the channel's audio (fragmentation; for tests): parts of blocks,
    /// silences, and stretches of a file not yet cut into blocks.
    int64_t GetBlockReferenceCount() const;

    ~AudioSourceChannel() override;

private:
    friend class AudioSourceSequence;
    friend class AudioSourceChannelGroupInterface; // captures the blocks of its channels
    friend struct detail::ChannelAccess;           // operations capturing their input or made from channels
    struct Impl;
    AudioSourceChannel(int index, zvmediatypes::AudioChannelLabel label);

    int index_;
    zvmediatypes::AudioChannelLabel label_;
    std::atomic<bool> mute_{false};
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
