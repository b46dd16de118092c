#pragma once
// The audio of a channel group from a start position to the channels' end, read as an input
// interface. The blocks are captured when it is made (main thread), so later edits of the
// sequence never reach the readers.

#include <memory>

#include "hbe/AudioSourceChannelSelectionInfo.h"
#include "hbe/BasicIAudioInterface.h"

namespace hbe {

class AudioSourceChannelGroupInterface : public BasicIAudioInterface {
public:
    /// The group's channels in key order become channels 0, 1, ...
    AudioSourceChannelGroupInterface(const AudioSourceChannelGroup& channels, int64_t start);
    ~AudioSourceChannelGroupInterface() override;

    int GetChannelCount() const override;
    int64_t GetStart() const override;
    /// The shortest channel's frames from the start (0 when the start lies past it).
    int64_t GetLength() const override;
    bool ReadChannel(int channel, int64_t position, int64_t count, float* destination) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe
