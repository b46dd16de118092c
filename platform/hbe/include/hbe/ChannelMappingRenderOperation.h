#pragma once
// The audio of a whole sequence brought onto the group's channels (the target layout: the labels
// of the group's channels): by label where labels match, mono into several channels by copy,
// several into mono by average, 5.1 into stereo by the ITU-R BS.775 downmix (the DSP library's
// mapping). A target channel that is a source channel unchanged shares its blocks; one that no
// source reaches is silence. The output starts at 0 and is as long as the sequence; the sequence
// is usually given from a processing-started slot (SetAudioSourceSequence).

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

class ChannelMappingRenderOperation final : public AsyncSequenceRenderOperation {
public:
    ChannelMappingRenderOperation(const zvcore::UTF16String& progressDescription,
                                  const zvcore::UTF16String& generalDescription,
                                  const AudioSourceChannelGroup& channels);
    ~ChannelMappingRenderOperation() override;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    struct Mapping;
    std::unique_ptr<Mapping> mapping_;
};

} // namespace hbe
