#pragma once
// An offline process (a time stretch, a generator, any effect rendered whole) over the range of
// the group's channels: the effect reads the range on demand and renders output of its own
// length, which may differ from the range's (GetLength is the range replaced, GetFinalLength
// what was rendered). A generator given a range of length 0 renders audio to insert at its start.
//
// The effect is cloned when the operation is made (main thread). Its output does not line up
// with its input, so a cancelled render keeps nothing. It fails clearly for an effect that cannot
// process the audio. Limited to a region of frequencies (the sequence's, or asked for with
// `spectral`), the region's content alone is replaced by the rendering, which must then keep the
// range's length and place.

#include <boost/function.hpp>

#include "hbe/AsyncSequenceRenderOperation.h"

namespace zvaudiofilterhost {
class AudioFilter;
}

namespace hbe {

class AudioOfflineProcessRenderOperation final : public AsyncSequenceRenderOperation {
public:
    /// `spectral`: a range of frequencies is selected. `shouldStop`, when set, is asked between
    /// blocks on the worker; true ends the render as a cancel does.
    AudioOfflineProcessRenderOperation(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& component,
                                       const zvcore::UTF16String& progressDescription,
                                       const zvcore::UTF16String& generalDescription,
                                       const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                       const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                                       bool spectral, const boost::function<bool()>& shouldStop);
    ~AudioOfflineProcessRenderOperation() override;

    /// The effect as given (the render uses its own clone); the start adjustment
    /// (GetStartAdjust) is the one the effect declares.
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> GetAudioFilter() const;

protected:
    void CaptureInput(const AudioSourceSequence& sequence) override;
    void Render() override;

private:
    void RenderEveryFrequency(const std::function<bool()>& cancelled, const std::function<void(float)>& report);

    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> component_;
    boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> clone_;
    boost::function<bool()> shouldStop_;
    bool spectral_ = false; // limited to the sequence's frequency region
};

} // namespace hbe
