#pragma once
// The reverse of a range of the group's channels of a sequence, every frequency: the last frame
// first. Audio that lies in files (media files read in place, temporary files, and blocks derived
// from them: a gain, a normalize, a conversion, an earlier reverse) is not rendered: the result is
// reversed blocks that read their source back to front as they are read, so a reverse writes no
// temporary file and its peaks are the source's, mirrored. A range reversed twice is its own audio
// again, the same blocks. Anything else (audio kept only in memory) is rendered into a temporary
// file. A cancelled reverse keeps nothing: what it had made would be the reverse of the range's
// tail, not of the range.

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

class ReverseSequenceRenderOperation final : public AsyncSequenceRenderOperation {
public:
    ReverseSequenceRenderOperation(const zvcore::UTF16String& progressDescription,
                                   const zvcore::UTF16String& generalDescription,
                                   const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                   const AudioSourceChannelGroup& channels, int64_t start, int64_t length);
    ~ReverseSequenceRenderOperation() override;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;
};

} // namespace hbe
