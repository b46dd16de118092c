#pragma once
// A DSP processor of the DSP library, made by its registered name (dsp::CreateProcess), rendered
// over the range of the group's channels: the processor takes the channels together in time
// order and gives one output sample for every input sample. A cancelled render keeps the
// contiguous prefix it rendered.
//
// The processor is made when the operation is made; an unknown name and a processor that cannot
// take the audio fail the operation clearly. Limited to a region of frequencies, the region's
// content alone is replaced by the processor's output.
// The caller's callback and user data travel with the operation for its completion; the operation
// never calls the callback itself.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hbe/AsyncSequenceRenderOperation.h"
#include "hvcore/utility/CancelableCallback.h"

namespace dsp {
class DSPProcess;
}

namespace hbe {

class RenderProcessorOperation final : public AsyncSequenceRenderOperation {
public:
    /// (processor, ok, channel mask, user data).
    using CompletionCallback =
        hvcore::utility::CancelableCallback<void(dsp::DSPProcess*, bool, const std::vector<int>&,
                                                 boost::intrusive_ptr<zvcore::utility::RefCountedObject>)>;

    /// `firstValue` and `secondValue` are kept as given for whoever reads them back; the
    /// processors here take none. `autoCrossfade`: the result may be crossfaded into the audio
    /// around it when it is applied. `spectral`: a range of frequencies is selected.
    RenderProcessorOperation(const std::string& processorName, const zvcore::UTF16String& progressDescription,
                             const zvcore::UTF16String& generalDescription,
                             const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                             const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                             int64_t firstValue, int64_t secondValue, bool autoCrossfade, bool spectral);
    ~RenderProcessorOperation() override;

    const std::string& GetProcessorName() const { return name_; }
    /// The processor, owned by the operation; null for an unknown name. Read its results once the
    /// operation has ended.
    dsp::DSPProcess* GetDSPProcessor() const { return processor_.get(); }
    /// One entry per channel of the sequence: 1 for a channel of the group, 0 otherwise.
    std::vector<int> GetChannelMask() const;
    /// The range the rendered audio replaces.
    int64_t GetRenderStart() const { return GetStart(); }
    int64_t GetRenderLength() const { return GetLength(); }
    bool IsAutoCrossfadeApplyAllowed() const { return autoCrossfade_; }
    void GetProcessorValues(int64_t& first, int64_t& second) const
    {
        first = firstValue_;
        second = secondValue_;
    }

    void SetParameterBlob(const boost::intrusive_ptr<zvcore::utility::RefCountedObject>& blob);
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> GetParameterBlob() const;
    void SetCompletionCallback(const boost::intrusive_ptr<CompletionCallback>& callback);
    boost::intrusive_ptr<CompletionCallback> GetCompletionCallback() const;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    void RenderEveryFrequency(const std::function<bool()>& cancelled, const std::function<void(float)>& report);

    std::string name_;
    std::unique_ptr<dsp::DSPProcess> processor_;
    int64_t firstValue_, secondValue_;
    bool autoCrossfade_;
    bool spectral_; // limited to the sequence's frequency region
    std::vector<int> mask_;

    mutable std::mutex mutex_; // the caller's values
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob_;
    boost::intrusive_ptr<CompletionCallback> callback_;
};

} // namespace hbe
