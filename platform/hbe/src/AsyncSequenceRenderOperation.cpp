/*
 * Renders a range of a channel group in two phases. SetAudioSourceSequence captures the input on
 * the main thread, and Process later validates what was captured before it calls Render. Both work
 * on one RenderData, whose mutex and taken flag stop the input from changing once processing has
 * begun. The detail helpers capture channel snapshots, run a render pass into a file sink and turn
 * every refusal into an AsyncOperationException. Results are read back through GetFinalLength and
 * GetAudioData, which take the same mutex.
 */
#include "hbe/AsyncSequenceRenderOperation.h"

#include <algorithm>
#include <string>

#include "AudioSourceChannelImpl.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/spectral/BitMask.h"
#include "render/SequenceRenderData.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

namespace {

std::u16string Number(int64_t n) { return zvcore::UTF8to16(std::to_string(n)); }

} // namespace

namespace detail {

// Does not return. The non-zero code makes HasError() true even if the text is empty.
void FailRender(const zvcore::UTF16String& why) { throw AsyncOperationException(AsyncOperationError(1, why)); }

zvcore::UTF16String SpectralRefusal()
{
    return u"Rendering limited to a range of frequencies is not available in this back end.";
}

// Keys outside 0 to channelCount - 1 are skipped, so keys 0, 2 and 5 with three channels give {1,
// 0, 1}. A negative count gives an empty mask.
std::vector<int> ChannelMaskOf(const AudioSourceChannelGroup& group, int channelCount)
{
    std::vector<int> mask(size_t(std::max(channelCount, 0)), 0);
    for (const auto& entry : group)
        if (entry.first >= 0 && entry.first < channelCount)
            mask[size_t(entry.first)] = 1;
    return mask;
}

zvcore::UTF16String FormatText(int channels, int rate)
{
    return zvcore::UTF8to16(std::to_string(channels)) + u" channels at " + zvcore::UTF8to16(std::to_string(rate)) +
           u" Hz";
}

// Either a frequency range or a bit mask is enough; the range values themselves are discarded.
bool IsFrequencyRestricted(const AudioSourceSequence& sequence)
{
    int64_t start = 0, length = 0;
    double low = 0.0, high = 0.0;
    return sequence.GetSpecEditRange(start, length, low, high) || sequence.GetSpecEditBitMask();
}

// data.group must be filled in first, as it selects the channels. The range is recorded even when
// no input is captured, because Process checks it later and reports a bad one. A group channel
// that the sequence lacks gets no entry.
void CaptureGroup(AsyncSequenceRenderOperation::RenderData& data, const AudioSourceSequence& sequence, int64_t from,
                  int64_t to, bool blocks)
{
    data.format = sequence.GetAudioFormat();
    data.duration = sequence.GetDuration();
    data.readFrom = from;
    data.readTo = to;
    data.input.clear();
    if (!blocks || from < 0 || to > data.duration || from >= to)
        return; // nothing to read, or a range the render refuses
    // The channels' runs of the range, sharing the sequence's tree: O(log n) whatever the length.
    for (const auto& entry : data.group)
        if (auto channel = sequence.GetAudioSourceChannel(entry.first))
            data.input[entry.first] = ChannelSnapshot(ChannelAccess::Run(*channel).Slice(from, to));
}

std::vector<int> GroupKeys(const AudioSourceChannelGroup& group)
{
    std::vector<int> keys;
    for (const auto& entry : group)
        keys.push_back(entry.first);
    return keys;
}

// Indexing gives a key without captured input a default snapshot, so the result keeps one pointer
// per key, in key order. The pointers refer into data.input and must not outlive its entries.
std::vector<const ChannelSnapshot*> InputSnapshots(AsyncSequenceRenderOperation::RenderData& data,
                                                   const std::vector<int>& keys)
{
    std::vector<const ChannelSnapshot*> inputs;
    for (int key : keys)
        inputs.push_back(&data.input[key]);
    return inputs;
}

// The sink's blocks are matched to keys by position, so keys must be in the layout's channel
// order. A key beyond the sink's blocks gets empty references. On an error this throws before
// written is changed.
std::map<int, AudioBlockReferences> RenderToFile(const std::vector<int>& keys,
                                                 const zvmediatypes::AudioChannelLayout& layout, int32_t rate,
                                                 const RenderPass& pass, const PieceFunction& piece,
                                                 const std::function<bool()>& isCancelled, PieceProgress& progress,
                                                 int64_t& written)
{
    FileSink sink(rate, layout);
    const PassResult result = RunRenderPass(pass, sink, piece, isCancelled, progress);
    if (!result.error.empty())
        FailRender(result.error);
    written = result.written;
    std::vector<AudioBlockReferences> blocks = sink.Blocks(written);
    std::map<int, AudioBlockReferences> out;
    for (size_t i = 0; i < keys.size(); ++i)
        out[keys[i]] = i < blocks.size() ? std::move(blocks[i]) : AudioBlockReferences{};
    return out;
}

} // namespace detail

AsyncSequenceRenderOperation::AsyncSequenceRenderOperation(const zvcore::UTF16String& progressDescription,
                                                           const zvcore::UTF16String& generalDescription,
                                                           const AudioSourceChannelGroup& channels, int64_t start,
                                                           int64_t length)
    : AsyncOperation(progressDescription, generalDescription), data_(std::make_unique<RenderData>())
{
    data_->group = channels;
    data_->start = start;
    data_->length = length;
}

// Defaulted here, where RenderData is a complete type, as unique_ptr needs that to delete it.
AsyncSequenceRenderOperation::~AsyncSequenceRenderOperation() = default;

AsyncSequenceRenderOperation::RenderData& AsyncSequenceRenderOperation::Data() const { return *data_; }

int64_t AsyncSequenceRenderOperation::GetStart() const { return data_->start; }
int64_t AsyncSequenceRenderOperation::GetLength() const { return data_->length; }
int64_t AsyncSequenceRenderOperation::GetStartAdjust() const { return data_->startAdjust; }
const AudioSourceChannelGroup& AsyncSequenceRenderOperation::GetChannelGroup() const { return data_->group; }

int64_t AsyncSequenceRenderOperation::GetFinalLength() const
{
    std::lock_guard lock(data_->mutex);
    return data_->finalLength;
}

// Leaves the selection empty until there is a positive final length.
void AsyncSequenceRenderOperation::GetAudioData(AudioSelection& audio) const
{
    audio.clear();
    std::lock_guard lock(data_->mutex);
    // Reads the field directly because GetFinalLength would lock the mutex already held here.
    if (data_->finalLength <= 0)
        return;
    for (const auto& [key, refs] : data_->output) {
        // A label from the group's own entry wins; the format's description is the fallback.
        auto it = data_->group.find(key);
        const auto description = it != data_->group.end() && it->second ? it->second->GetChannelLabel()
                                                                        : data_->format.GetChannelDescription(key);
        // With a start of 1000 and an adjustment of 24, the audio is placed at sample 1024.
        audio[unsigned(key)] = AudioSourceChannelSelectionInfo(data_->start + GetStartAdjust(),
                                                               data_->format.GetSampleRate(), refs, description);
    }
}

// Returns false for a null sequence, off the main thread, or once Process has begun. Until then a
// further call captures again.
bool AsyncSequenceRenderOperation::SetAudioSourceSequence(const boost::intrusive_ptr<AudioSourceSequence>& sequence)
{
    if (!sequence || !HV_ASSERT_MAIN_THREAD())
        return false;
    std::lock_guard lock(data_->mutex);
    if (data_->taken)
        return false;
    // Runs under the lock so that Process cannot begin on a half-captured input. The given flag is
    // set only afterwards, so a capture that throws does not count as input.
    CaptureInput(*sequence);
    data_->given = true;
    return true;
}

void AsyncSequenceRenderOperation::Process()
{
    RenderData& d = *data_;
    {
        std::lock_guard lock(d.mutex);
        // From here on SetAudioSourceSequence refuses, which lets the rest of this method read the
        // captured input without the lock.
        d.taken = true;
    }
    // Checked first, since the format and range tested below mean nothing before a capture.
    if (!d.given)
        detail::FailRender(u"No audio was given to render.");
    if (!d.refusal.empty())
        detail::FailRender(d.refusal);
    // Messages count channels from 1: key 2 against a two-channel format is reported as channel 3.
    for (const auto& entry : d.group)
        if (d.groupNamesInput && (entry.first < 0 || entry.first >= d.format.GetChannelCount()))
            detail::FailRender(u"Channel " + Number(entry.first + 1) + u" is not part of the audio, which has " +
                               Number(d.format.GetChannelCount()) + u" channels.");
    // An empty range passes. With a duration of 100, reading 50 to 100 is accepted and 50 to 101
    // is refused.
    if (d.readFrom < 0 || d.readTo < d.readFrom || d.readTo > d.duration)
        detail::FailRender(u"The range from sample " + Number(d.readFrom) + u" to sample " + Number(d.readTo) +
                           u" lies outside the audio, which is " + Number(d.duration) + u" samples long.");
    Render();
}

} // namespace hbe
