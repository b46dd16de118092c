#pragma once
// Silence to insert at a position in place of a range (possibly empty) of the group's channels:
// references to silence, no samples.

#include "hbe/AsyncSequenceRenderOperation.h"

namespace hbe {

class InsertSilenceRenderOperation final : public AsyncSequenceRenderOperation {
public:
    /// `silenceLength` samples of silence at `start`, to replace the `replacedLength` samples there.
    InsertSilenceRenderOperation(const zvcore::UTF16String& progressDescription,
                                 const zvcore::UTF16String& generalDescription,
                                 const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                 const AudioSourceChannelGroup& channels, int64_t start, int64_t silenceLength,
                                 int64_t replacedLength);
    ~InsertSilenceRenderOperation() override;

    /// The samples the silence replaces.
    int64_t GetReplaceLength() const;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    int64_t replaced_;
};

} // namespace hbe
