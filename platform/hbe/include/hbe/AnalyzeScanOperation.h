#pragma once
// A DSP analyzer of the DSP library, made by its registered name (dsp::CreateAnalyzer), run over
// the range of the group's channels without changing them: it reads the channels together in
// time order and keeps its result for whoever made the scan. Nothing is rendered (GetFinalLength
// stays 0).
//
// The analyzer is made when the operation is made; an unknown name, an analyzer that cannot take
// the audio or ends without a usable result, and a frequency range (not available in this back
// end) fail the operation clearly. A cancelled scan stops between two blocks. The caller's
// callback and user data travel with the operation for its completion.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hbe/AsyncSequenceRenderOperation.h"
#include "hvcore/utility/CancelableCallback.h"

namespace dsp {
class DSPAnalyzer;
}

namespace hbe {

class AnalyzeScanOperation final : public AsyncSequenceRenderOperation {
public:
    /// (analyzer, ok, channel mask, user data).
    using CompletionCallback =
        hvcore::utility::CancelableCallback<void(dsp::DSPAnalyzer*, bool, const std::vector<int>&,
                                                 boost::intrusive_ptr<zvcore::utility::RefCountedObject>)>;

    AnalyzeScanOperation(const std::string& analyzerName, const zvcore::UTF16String& progressDescription,
                         const zvcore::UTF16String& generalDescription,
                         const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                         const AudioSourceChannelGroup& channels, int64_t start, int64_t length, bool spectral);
    ~AnalyzeScanOperation() override;

    const std::string& GetAnalyzerName() const { return name_; }
    /// The analyzer, owned by the operation; null for an unknown name. Read its result once the
    /// operation has ended.
    dsp::DSPAnalyzer* GetDSPAnalyzer() const { return analyzer_.get(); }
    /// One entry per channel of the sequence: 1 for a channel of the group, 0 otherwise.
    std::vector<int> GetChannelMask() const;

    void SetParameterBlob(const boost::intrusive_ptr<zvcore::utility::RefCountedObject>& blob);
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> GetParameterBlob() const;
    void SetCompletionCallback(const boost::intrusive_ptr<CompletionCallback>& callback);
    boost::intrusive_ptr<CompletionCallback> GetCompletionCallback() const;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    std::string name_;
    std::unique_ptr<dsp::DSPAnalyzer> analyzer_;
    bool restricted_;
    std::vector<int> mask_;

    mutable std::mutex mutex_; // the caller's values
    boost::intrusive_ptr<zvcore::utility::RefCountedObject> blob_;
    boost::intrusive_ptr<CompletionCallback> callback_;
};

} // namespace hbe
