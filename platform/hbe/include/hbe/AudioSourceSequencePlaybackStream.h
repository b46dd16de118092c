#pragma once
// The stream a player of one audio source sequence sends to the device: the sequence it plays and
// which of its channels a recording pass writes into.

#include <mutex>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/utility/RefCountedObject.h"
#include "zvplayer/AudioPlaybackStream.h"

namespace hbe {

class AudioSourceSequence;

/// Made by the player of a sequence (NewPlayerFactory), which owns it. The channel flags are set
/// on the main thread and may be read on the device's thread.
class AudioSourceSequencePlaybackStream : public zvcore::utility::RefCountedObject, public zvplayer::AudioPlaybackStream {
public:
    explicit AudioSourceSequencePlaybackStream(boost::intrusive_ptr<AudioSourceSequence> sequence);
    ~AudioSourceSequencePlaybackStream() override;

    /// The sequence played; never null.
    boost::intrusive_ptr<AudioSourceSequence> GetAudioSourceSequence() const;

    /// One flag per channel: the channels a recording writes into. Kept as given; empty (every
    /// channel) until set.
    void SetEnabledChannelsForRecording(const std::vector<bool>& channels);
    std::vector<bool> GetEnabledChannelsForRecording() const;

    void SetInputMonitoring(bool on) override;
    bool IsInputMonitoring() const;

private:
    const boost::intrusive_ptr<AudioSourceSequence> sequence_;
    mutable std::mutex mutex_;
    std::vector<bool> enabledChannels_;
    bool inputMonitoring_ = false;
};

} // namespace hbe
