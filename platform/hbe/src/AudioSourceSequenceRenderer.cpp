/*
 * Renders a range of a sequence in fixed-size blocks, through its hosted effect if asked, and
 * hands the samples out strictly in order. Start checks the range, prepares the effect and sizes
 * the buffers; GetAudioData then takes from a queue per channel, which RenderBlock refills one
 * chunk at a time. Finish resets the effect and ends the run, and both Start and the destructor
 * call it.
 */
#include "hbe/AudioSourceSequenceRenderer.h"

#include <algorithm>

#include "hbe/AudioComponent.h"
#include "hbe/AudioHvComp.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

namespace {
constexpr int32_t kMaxChunk = 1 << 24;
} // namespace

boost::intrusive_ptr<AudioSourceSequenceRenderer>
AudioSourceSequenceRenderer::Create(const boost::intrusive_ptr<AudioSourceSequence>& sequence, const AudioFormat& format,
                                    int)
{
    if (!sequence)
        return nullptr;
    return boost::intrusive_ptr<AudioSourceSequenceRenderer>(new AudioSourceSequenceRenderer(sequence, format));
}

AudioSourceSequenceRenderer::AudioSourceSequenceRenderer(boost::intrusive_ptr<AudioSourceSequence> sequence,
                                                         const AudioFormat& format)
    : sequence_(std::move(sequence)), format_(format), channels_(sequence_->GetChannelCount())
{
}

AudioSourceSequenceRenderer::~AudioSourceSequenceRenderer() { Finish(); }

bool AudioSourceSequenceRenderer::Start(int64_t from, int64_t to, int64_t, int32_t maxChunk, bool processed, bool)
{
    Finish();
    if (from < 0 || to <= from || maxChunk < 1 || maxChunk > kMaxChunk || channels_ <= 0)
        return false;
    filter_.reset();
    latency_ = 0;
    if (processed) {
        const boost::intrusive_ptr<AudioComponent> component = sequence_->GetAudioComponent();
        const auto* hosted = dynamic_cast<const AudioHvComp*>(component.get());
        if (hosted && !component->GetBypass() && hosted->GetAudioFilter()) {
            filter_ = hosted->GetAudioFilter();
            if (!filter_->PrepareRealTime(sequence_->GetSampleRate(), channels_)) {
                // Cleared so that Finish does not reset an effect whose preparation failed.
                filter_.reset();
                return false;
            }
            latency_ = std::max(filter_->GetInitialDelay(), 0);
        }
    }
    chunk_ = maxChunk;
    to_ = to;
    next_ = from;
    readAt_ = from;
    toDiscard_ = latency_;
    queue_.assign(size_t(channels_), {});
    out_.assign(size_t(channels_), std::vector<float>(size_t(maxChunk)));
    block_.assign(size_t(channels_), std::vector<float>(size_t(maxChunk)));
    blockPointers_.resize(size_t(channels_));
    for (int c = 0; c < channels_; ++c)
        blockPointers_[size_t(c)] = block_[size_t(c)].data();
    started_ = true;
    return true;
}

bool AudioSourceSequenceRenderer::RenderBlock()
{
    // The block's input: the sequence's samples, silence past its end.
    const int64_t count = chunk_;
    // With a duration of 1000, readAt_ 900 and a chunk of 256, 100 frames are read and the last
    // 156 are zeros. Reading may run past to_, since a delayed effect needs further input to bring
    // out the end of the range.
    const int64_t available = std::clamp<int64_t>(sequence_->GetDuration() - readAt_, 0, count);
    for (std::vector<float>& channel : block_)
        std::fill(channel.begin() + available, channel.end(), 0.0f);
    if (available > 0 && !sequence_->GetAudioData(readAt_, available, channels_, blockPointers_.data(), false))
        return false;
    readAt_ += count;
    if (filter_ && !filter_->ProcessRealTime(blockPointers_.data(), count))
        return false;
    // The effect's first `latency` samples answer nothing of the range: they are dropped.
    const int64_t dropped = std::min(toDiscard_, count);
    // With a latency of 300 and a chunk of 256, the first block is dropped whole, and the second
    // loses 44 frames and queues 212.
    toDiscard_ -= dropped;
    for (int c = 0; c < channels_; ++c)
        queue_[size_t(c)].insert(queue_[size_t(c)].end(), block_[size_t(c)].begin() + dropped, block_[size_t(c)].end());
    return true;
}

bool AudioSourceSequenceRenderer::GetAudioData(int64_t position, int64_t count, std::vector<float*>& buffers, bool,
                                               bool, bool)
{
    // Each request must begin where the last one ended; it may be neither longer than the chunk
    // given to Start nor run past the end of the range.
    if (!started_ || position != next_ || count < 0 || count > chunk_ || count > to_ - position)
        return false;
    while (int64_t(queue_.front().size()) < count)
        if (!RenderBlock())
            return false;
    buffers.resize(size_t(channels_));
    for (int c = 0; c < channels_; ++c) {
        std::vector<float>& queued = queue_[size_t(c)];
        std::copy(queued.begin(), queued.begin() + count, out_[size_t(c)].begin());
        queued.erase(queued.begin(), queued.begin() + count);
        // The caller gets pointers into out_, not copies: the next successful request overwrites
        // these samples.
        buffers[size_t(c)] = out_[size_t(c)].data();
    }
    next_ += count;
    return true;
}

void AudioSourceSequenceRenderer::Finish()
{
    if (filter_)
        filter_->ResetRealTime();
    filter_.reset();
    started_ = false;
    queue_.clear();
}

} // namespace hbe
