/*
 * Renders silence to stand in for a stretch of audio: the input range is captured by the replaced
 * length, while the output has the silence's own length, so the two may differ.
 */
#include "hbe/InsertSilenceRenderOperation.h"

#include "render/SequenceRenderData.h"

namespace hbe {

InsertSilenceRenderOperation::InsertSilenceRenderOperation(const zvcore::UTF16String& progressDescription,
                                                           const zvcore::UTF16String& generalDescription,
                                                           const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                           const AudioSourceChannelGroup& channels, int64_t start,
                                                           int64_t silenceLength, int64_t replacedLength)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, silenceLength),
      replaced_(replacedLength)
{
    // A negative length is recorded as a refusal instead of thrown, so construction still
    // completes and the sequence below is still set.
    if (silenceLength < 0)
        Data().refusal = u"The length of silence to insert is negative.";
    if (sequence)
        SetAudioSourceSequence(sequence);
}

InsertSilenceRenderOperation::~InsertSilenceRenderOperation() = default;

int64_t InsertSilenceRenderOperation::GetReplaceLength() const { return replaced_; }

// With start 1000, replaced length 200 and silence length 500, the range passed on is 1000 to
// 1200, not 1000 to 1500.
void InsertSilenceRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    // What must lie inside the audio is the replaced range; the silence may be any length.
    detail::CaptureGroup(Data(), sequence, GetStart(), GetStart() + replaced_, false);
}

void InsertSilenceRenderOperation::Render()
{
    std::map<int, AudioBlockReferences> out;
    // Each key of the group gets silence of the same length, which keeps the channels aligned.
    for (int key : detail::GroupKeys(Data().group))
        out[key] = detail::SilenceReferences(GetLength());
    detail::SetRenderOutput(Data(), std::move(out), GetLength());
    SetProgress(100.0f);
}

} // namespace hbe
