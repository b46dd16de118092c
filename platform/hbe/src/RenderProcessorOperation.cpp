/*
 * Runs a named processor over a range of a sequence and stores its output as new audio. The input
 * is captured first; rendering then pulls output from a feed, which reads captured input in
 * chunks, passes it through the processor and holds the results until they are asked for. This
 * bridges processors that answer late with a stream that asks for units of its own size. The mask,
 * parameter blob and completion callback are guarded by one mutex.
 */
#include "hbe/RenderProcessorOperation.h"

#include <algorithm>

#include "hbe/AudioSourceSequence.h"
#include "render/SequenceRenderData.h"
#include "render/StreamRenderer.h"
#include "zvaudiodsp/DSPRegistry.h"

namespace hbe {

namespace {

// The processor's output as the stream asks for it, a unit at a time: the processor may hold
// samples back and give them later or when it finishes, so what it gives waits here.
class ProcessorFeed {
public:
    // Keeps references to the processor and the input list, so both must outlive the feed. Each
    // channel gets input and output buffers of one chunk, which bounds what a single call may read
    // or return.
    ProcessorFeed(dsp::DSPProcess& processor, const std::vector<const detail::ChannelSnapshot*>& inputs,
                  int64_t length, int64_t chunk)
        : processor_(processor), inputs_(inputs), length_(length), chunk_(chunk), in_(inputs.size()),
          out_(inputs.size()), held_(inputs.size())
    {
        for (size_t c = 0; c < inputs.size(); ++c) {
            in_[c].resize(size_t(chunk));
            out_[c].resize(size_t(chunk));
        }
    }

    // Fills `planes` with up to `capacity` samples per channel and returns how many there were.
    // The count falls short of `capacity` only once the processor has finished, and is 0 when
    // nothing is left.
    int64_t Produce(float* const* planes, int64_t capacity, const zvcore::UTF16String& name)
    {
        // One feed may add nothing while the processor holds samples back, so this repeats until
        // enough is held or the end is reached.
        while (Held() < capacity && !finished_)
            Feed(name);
        const int64_t n = std::min(capacity, Held());
        for (size_t c = 0; c < held_.size(); ++c) {
            std::copy_n(held_[c].begin(), n, planes[c]);
            held_[c].erase(held_[c].begin(), held_[c].begin() + n);
        }
        return n;
    }

private:
    // Every channel receives the same count in Keep and loses the same count in Produce, so the
    // first one speaks for all.
    int64_t Held() const { return held_.empty() ? 0 : int64_t(held_[0].size()); }

    void Keep(int64_t n, const zvcore::UTF16String& name)
    {
        if (n < 0)
            detail::FailRender(u"The processor " + name + u" failed while it processed the audio.");
        // The running total over all calls may not pass the range's length. With a length of 10,
        // giving 4, 4 and 2 is accepted; one more sample fails the render.
        given_ += n;
        if (given_ > length_)
            detail::FailRender(u"The processor " + name + u" gave more samples than it was given.");
        for (size_t c = 0; c < held_.size(); ++c)
            held_[c].insert(held_[c].end(), out_[c].begin(), out_[c].begin() + n);
    }

    // Takes one step: a chunk of input while any remains, otherwise one request for the held-back
    // tail. With a length of 10 and a chunk of 4 it reads 4, 4 and 2 samples, and later calls go
    // to Finish.
    void Feed(const zvcore::UTF16String& name)
    {
        std::vector<float*> out(out_.size());
        for (size_t c = 0; c < out_.size(); ++c)
            out[c] = out_[c].data();
        if (read_ < length_) {
            const int64_t n = std::min(chunk_, length_ - read_);
            std::vector<float*> in(in_.size());
            for (size_t c = 0; c < in_.size(); ++c)
                in[c] = in_[c].data();
            detail::ReadInputs(inputs_, read_, n, in.data());
            read_ += n;
            const int64_t made = processor_.Process(in.data(), n, out.data());
            // The smaller of the two lets a negative failure code through for Keep to reject, and
            // never copies more than this call's input count.
            Keep(std::min(made, n), name);
            return;
        }
        // Finish is asked again on each later step until it returns 0, so a tail longer than a
        // chunk comes out in several parts.
        const int64_t rest = processor_.Finish(out.data(), chunk_);
        if (rest == 0)
            finished_ = true;
        else
            Keep(std::min(rest, chunk_), name);
    }

    dsp::DSPProcess& processor_;
    const std::vector<const detail::ChannelSnapshot*>& inputs_;
    const int64_t length_, chunk_;
    std::vector<std::vector<float>> in_, out_, held_;
    int64_t read_ = 0, given_ = 0;
    bool finished_ = false;
};

} // namespace

RenderProcessorOperation::RenderProcessorOperation(const std::string& processorName,
                                                   const zvcore::UTF16String& progressDescription,
                                                   const zvcore::UTF16String& generalDescription,
                                                   const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                   const AudioSourceChannelGroup& channels, int64_t start,
                                                   int64_t length, int64_t firstValue, int64_t secondValue,
                                                   bool autoCrossfade, bool spectral)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length),
      name_(processorName), processor_(dsp::CreateProcess(processorName)), firstValue_(firstValue),
      secondValue_(secondValue), autoCrossfade_(autoCrossfade), spectral_(spectral)
{
    // An unknown name does not throw here; it is recorded as the operation's refusal.
    if (!processor_)
        Data().refusal = u"There is no processor named \"" + zvcore::UTF8to16(processorName) + u"\".";
    if (sequence)
        SetAudioSourceSequence(sequence);
}

RenderProcessorOperation::~RenderProcessorOperation() = default;

std::vector<int> RenderProcessorOperation::GetChannelMask() const
{
    std::lock_guard lock(mutex_);
    return mask_;
}

void RenderProcessorOperation::SetParameterBlob(const boost::intrusive_ptr<zvcore::utility::RefCountedObject>& blob)
{
    std::lock_guard lock(mutex_);
    blob_ = blob;
}

boost::intrusive_ptr<zvcore::utility::RefCountedObject> RenderProcessorOperation::GetParameterBlob() const
{
    std::lock_guard lock(mutex_);
    return blob_;
}

void RenderProcessorOperation::SetCompletionCallback(const boost::intrusive_ptr<CompletionCallback>& callback)
{
    std::lock_guard lock(mutex_);
    callback_ = callback;
}

boost::intrusive_ptr<RenderProcessorOperation::CompletionCallback>
RenderProcessorOperation::GetCompletionCallback() const
{
    std::lock_guard lock(mutex_);
    return callback_;
}

void RenderProcessorOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    {
        // The lock covers only the mask, which GetChannelMask may read meanwhile, and is released
        // before the capture of the audio.
        std::lock_guard lock(mutex_);
        mask_ = detail::ChannelMaskOf(GetChannelGroup(), sequence.GetChannelCount());
    }
    detail::CaptureEffectInput(Data(), sequence, GetStart(), GetStart() + GetLength(), spectral_);
}

void RenderProcessorOperation::Render()
{
    const auto cancelled = [this] { return IsCancelRequested(); };
    // Rendering goes through the region helper, which gets RenderEveryFrequency as the step that
    // makes the processed audio.
    detail::RenderEffectInRegion(Data(), GetStart(), GetLength(), cancelled, [this](float p) { SetProgress(p); },
                                 [&](const detail::ProgressReport& report) { RenderEveryFrequency(cancelled, report); });
}

void RenderProcessorOperation::RenderEveryFrequency(const std::function<bool()>& cancelled,
                                                    const std::function<void(float)>& report)
{
    RenderData& d = Data();
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const zvcore::UTF16String name = u"\"" + zvcore::UTF8to16(name_) + u"\"";
    // The processor learns the channel count and sample rate before any audio reaches it, and can
    // refuse the combination.
    if (!processor_->Initialize(int(keys.size()), d.format.GetSampleRate()))
        detail::FailRender(u"The processor " + name + u" cannot process audio of " +
                           detail::FormatText(int(keys.size()), d.format.GetSampleRate()) + u".");
    // Snapshots follow the order of `keys`, so the processor's channel c belongs to keys[c].
    const std::vector<const detail::ChannelSnapshot*> inputs = detail::InputSnapshots(d, keys);
    ProcessorFeed feed(*processor_, inputs, GetLength(), detail::UnitLength(int(keys.size())));
    detail::StreamResult result = detail::StreamToFile(
        keys, GetChannelLayoutFromChannelGroup(d.group), d.format.GetSampleRate(), GetLength(),
        [&](float* const* planes, int64_t capacity) { return feed.Produce(planes, capacity, name); }, cancelled,
        report);
    // The count passed on is what the stream wrote, which need not be the requested length if the
    // processor gave fewer samples.
    detail::SetRenderOutput(d, std::move(result.output), result.written);
}

} // namespace hbe
