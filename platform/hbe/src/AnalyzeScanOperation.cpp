/*
 * Measures a range of a sequence's channels with an analyzer looked up by name. The constructor
 * creates the analyzer, CaptureInput records the channel mask and takes the input, and Render then
 * works from that captured data, block by block. Render reports trouble through FailRender with a
 * text for the user. The mask, the parameter blob and the completion callback are guarded by
 * mutex_, so they can be read and set while the scan runs on another thread.
 */
#include "hbe/AnalyzeScanOperation.h"

#include <algorithm>

#include "hbe/AudioSourceSequence.h"
#include "render/PieceRenderer.h"
#include "render/SequenceRenderData.h"
#include "render/StreamRenderer.h"
#include "zvaudiodsp/DSPRegistry.h"

namespace hbe {

AnalyzeScanOperation::AnalyzeScanOperation(const std::string& analyzerName,
                                           const zvcore::UTF16String& progressDescription,
                                           const zvcore::UTF16String& generalDescription,
                                           const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                           const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                                           bool spectral)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length),
      name_(analyzerName), analyzer_(dsp::CreateAnalyzer(analyzerName)), restricted_(spectral)
{
    // An unknown name does not throw here; it leaves a refusal text in the render data. Render
    // calls the analyzer without testing the pointer, so an operation with this refusal must not
    // get that far.
    if (!analyzer_)
        Data().refusal = u"There is no analyzer named \"" + zvcore::UTF8to16(analyzerName) + u"\".";
    if (sequence)
        SetAudioSourceSequence(sequence);
}

AnalyzeScanOperation::~AnalyzeScanOperation() = default;

std::vector<int> AnalyzeScanOperation::GetChannelMask() const
{
    std::lock_guard lock(mutex_);
    return mask_;
}

void AnalyzeScanOperation::SetParameterBlob(const boost::intrusive_ptr<zvcore::utility::RefCountedObject>& blob)
{
    std::lock_guard lock(mutex_);
    blob_ = blob;
}

boost::intrusive_ptr<zvcore::utility::RefCountedObject> AnalyzeScanOperation::GetParameterBlob() const
{
    std::lock_guard lock(mutex_);
    return blob_;
}

void AnalyzeScanOperation::SetCompletionCallback(const boost::intrusive_ptr<CompletionCallback>& callback)
{
    std::lock_guard lock(mutex_);
    callback_ = callback;
}

boost::intrusive_ptr<AnalyzeScanOperation::CompletionCallback> AnalyzeScanOperation::GetCompletionCallback() const
{
    std::lock_guard lock(mutex_);
    return callback_;
}

void AnalyzeScanOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    {
        // The lock covers the mask alone and is released before the group is captured, so
        // GetChannelMask does not wait for the capture.
        std::lock_guard lock(mutex_);
        mask_ = detail::ChannelMaskOf(GetChannelGroup(), sequence.GetChannelCount());
    }
    detail::CaptureGroup(Data(), sequence, GetStart(), GetStart() + GetLength());
}

void AnalyzeScanOperation::Render()
{
    RenderData& d = Data();
    // A scan restricted to a spectral selection is refused before the analyzer is initialised or
    // any audio is read.
    if (restricted_)
        detail::FailRender(detail::SpectralRefusal());
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const int channels = int(keys.size());
    const zvcore::UTF16String name = u"\"" + zvcore::UTF8to16(name_) + u"\"";
    if (!analyzer_->Initialize(channels, d.format.GetSampleRate()))
        detail::FailRender(u"The analyzer " + name + u" cannot measure audio of " +
                           detail::FormatText(channels, d.format.GetSampleRate()) + u".");
    const std::vector<const detail::ChannelSnapshot*> inputs = detail::InputSnapshots(d, keys);
    const int64_t chunk = detail::UnitLength(channels);
    // One buffer per channel, allocated once and refilled for each block; planes points into them,
    // so they must not be resized during the loop.
    std::vector<std::vector<float>> buffers(static_cast<size_t>(channels), std::vector<float>(size_t(chunk)));
    std::vector<float*> planes;
    for (auto& b : buffers)
        planes.push_back(b.data());
    const int64_t length = GetLength();
    // The last block may be shorter: 10 frames in chunks of 4 give blocks of 4, 4 and 2, with
    // progress 40, 80 and 100.
    for (int64_t at = 0; at < length; at += chunk) {
        // A cancelled scan leaves without calling Finish, so the analyzer is not asked for a
        // result from part of the range.
        if (IsCancelRequested())
            return;
        const int64_t n = std::min(chunk, length - at);
        detail::ReadInputs(inputs, at, n, planes.data());
        if (!analyzer_->Process(planes.data(), n))
            detail::FailRender(u"The analyzer " + name + u" failed while it measured the audio.");
        SetProgress(float(100.0 * double(at + n) / double(length)));
    }
    // Runs once after the last block; a false answer here means that all blocks were accepted but
    // gave no result.
    if (!analyzer_->Finish())
        detail::FailRender(u"The analyzer " + name + u" found no usable result in the audio.");
}

} // namespace hbe
