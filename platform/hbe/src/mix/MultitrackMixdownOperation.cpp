#include "hbe/MultitrackMixdownOperation.h"

#include <mutex>

#include "hbe/MultitrackSequence.h"
#include "mix/MixJob.h"
#include "render/SequenceRenderData.h"

namespace hbe {

struct MultitrackMixdownOperation::Impl {
    boost::intrusive_ptr<MultitrackSequence> sequence;
    int64_t start = 0;
    int64_t length = 0;
    bool wholeContent = false;
    AudioFormat format;
    zvcore::UTF16String refusal;
    std::shared_ptr<const detail::MixSnapshot> snapshot;

    mutable std::mutex mutex;
    AudioSelection output;
};

namespace {

zvcore::UTF16String Number(int64_t n) { return zvcore::UTF8to16(std::to_string(n)); }

} // namespace

MultitrackMixdownOperation::MultitrackMixdownOperation(const zvcore::UTF16String& progressDescription,
                                                       const zvcore::UTF16String& generalDescription,
                                                       const boost::intrusive_ptr<MultitrackSequence>& sequence,
                                                       int64_t start, int64_t length, bool wholeContent)
    : MultitrackMixdownOperation(progressDescription, generalDescription, sequence, start, length, wholeContent,
                                 AudioFormat())
{
}

MultitrackMixdownOperation::MultitrackMixdownOperation(const zvcore::UTF16String& progressDescription,
                                                       const zvcore::UTF16String& generalDescription,
                                                       const boost::intrusive_ptr<MultitrackSequence>& sequence,
                                                       int64_t start, int64_t length, bool wholeContent,
                                                       const AudioFormat& format)
    : AsyncOperation(progressDescription, generalDescription), impl_(std::make_unique<Impl>())
{
    Impl& d = *impl_;
    d.sequence = sequence;
    d.start = start;
    d.length = length;
    d.wholeContent = wholeContent;
    if (!sequence) {
        d.refusal = u"There is no session to mix down.";
        return;
    }
    d.format = AudioFormat::CreateAudioFormat(
        format.GetChannelCount() > 0 ? format.GetChannelLayout() : sequence->GetAudioFormat().GetChannelLayout(),
        sequence->GetSampleRate());
    if (format.GetChannelCount() > 0 && format.GetSampleRate() > 0 && format.GetSampleRate() != sequence->GetSampleRate())
        d.refusal = u"The session cannot be mixed down at " + Number(format.GetSampleRate()) + u" Hz: it runs at " +
                    Number(sequence->GetSampleRate()) + u" Hz.";
    else if (length < 0)
        d.refusal = u"The range to mix down has a negative length.";
    if (!d.refusal.empty())
        return;
    detail::MixOptions options;
    options.layout = d.format.GetChannelLayout();
    d.snapshot = detail::TakeMixSnapshot(*sequence, options);
}

MultitrackMixdownOperation::~MultitrackMixdownOperation() = default;

boost::intrusive_ptr<MultitrackSequence> MultitrackMixdownOperation::GetMultitrackSequence() const
{
    return impl_->sequence;
}
int64_t MultitrackMixdownOperation::GetStart() const { return impl_->start; }
int64_t MultitrackMixdownOperation::GetLength() const { return impl_->length; }
bool MultitrackMixdownOperation::GetWholeContent() const { return impl_->wholeContent; }
AudioFormat MultitrackMixdownOperation::GetAudioFormat() const { return impl_->format; }

void MultitrackMixdownOperation::GetAudioData(AudioSelection& audio) const
{
    std::lock_guard lock(impl_->mutex);
    CopySelection(impl_->output, audio);
}

void MultitrackMixdownOperation::Process()
{
    Impl& d = *impl_;
    if (!d.refusal.empty())
        detail::FailRender(d.refusal);
    const zvmediatypes::AudioChannelLayout& layout = d.format.GetChannelLayout();
    detail::BlockSink sink(d.format.GetSampleRate(), layout);
    detail::MixJobCalls calls;
    calls.isCancelled = [this] { return IsCancelRequested(); };
    calls.progress = [this](float p) { SetProgress(p); };
    calls.warn = [this](const zvcore::UTF16String& w) { AddWarning(w); };
    const detail::MixRunResult result =
        detail::RunMixJob(d.snapshot, detail::MixTarget::MasterOutput, d.start, d.length, sink, calls);
    if (result.cancelled)
        return;
    const std::vector<AudioBlockReferences> blocks = sink.Blocks(d.length);
    AudioSelection output;
    for (size_t c = 0; c < layout.size(); ++c) {
        AudioSourceChannelSelectionInfo info(d.start, d.format.GetSampleRate(),
                                             c < blocks.size() ? blocks[c] : AudioBlockReferences{}, layout[c]);
        output[unsigned(c)] = info;
    }
    std::lock_guard lock(d.mutex);
    d.output = std::move(output);
}

} // namespace hbe
