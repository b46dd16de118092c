/*
 * Reverses a range of a sequence's channels and stores the result as the operation's output. The
 * capture keeps the group's audio for the range; the render first tries to reverse it through
 * block references and, where that is not possible, reads mirrored pieces and writes them to a
 * file. Both ways end in the same output call.
 */
#include "hbe/ReverseSequenceRenderOperation.h"

#include <algorithm>

#include "BlockTransform.h"
#include "hbe/AudioSourceSequence.h"
#include "render/SequenceRenderData.h"

namespace hbe {

ReverseSequenceRenderOperation::ReverseSequenceRenderOperation(const zvcore::UTF16String& progressDescription,
                                                               const zvcore::UTF16String& generalDescription,
                                                               const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                               const AudioSourceChannelGroup& channels, int64_t start,
                                                               int64_t length)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length)
{
    if (sequence)
        SetAudioSourceSequence(sequence);
}

ReverseSequenceRenderOperation::~ReverseSequenceRenderOperation() = default;

void ReverseSequenceRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    detail::CaptureGroup(Data(), sequence, GetStart(), GetStart() + GetLength());
}

void ReverseSequenceRenderOperation::Render()
{
    RenderData& d = Data();
    const int64_t length = GetLength();
    const std::vector<int> keys = detail::GroupKeys(d.group);
    const std::vector<const detail::ChannelSnapshot*> inputs = detail::InputSnapshots(d, keys);
    // An empty range or group ends here with no output set.
    if (length <= 0 || keys.empty())
        return;
    std::map<int, AudioBlockReferences> reversed;
    // When this succeeds, `reversed` already holds the whole result, so the progress jumps to its
    // end and the piecewise pass is skipped.
    if (detail::ReverseChannels(inputs, keys, length, reversed)) {
        SetProgress(100.0f);
        detail::SetRenderOutput(d, std::move(reversed), length);
        return;
    }
    detail::RenderPass pass{int(keys.size()), length, {}, {}};
    // One step for each channel of each piece.
    detail::PieceProgress progress([this](float p) { SetProgress(p); }, int64_t(pass.PieceCount() * keys.size()));
    int64_t written = 0;
    auto out = detail::RenderToFile(
        keys, GetChannelLayoutFromChannelGroup(d.group), d.format.GetSampleRate(), pass,
        [&](int c, int64_t begin, int64_t end, float* o) {
            // Output [begin, end) is input [length - end, length - begin) back to front.
            inputs[size_t(c)]->Read(length - end, end - begin, o);
            std::reverse(o, o + (end - begin));
        },
        [this] { return IsCancelRequested(); }, progress, written);
    // A cancelled or short write sets no output, so a partly reversed range cannot take the place
    // of the audio.
    if (IsCancelRequested() || written != length)
        return;
    detail::SetRenderOutput(d, std::move(out), written);
}

} // namespace hbe
