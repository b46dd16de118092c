/*
 * Renders silence for each key of a channel group, over the operation's length. CaptureInput and
 * Render share the state behind Data(): the first passes it to CaptureGroup, the second takes its
 * keys from the group there.
 */
#include "hbe/SilenceRenderOperation.h"

#include "render/SequenceRenderData.h"

namespace hbe {

SilenceRenderOperation::SilenceRenderOperation(const zvcore::UTF16String& progressDescription,
                                               const zvcore::UTF16String& generalDescription,
                                               const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                               const AudioSourceChannelGroup& channels, int64_t start, int64_t length)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length)
{
    // A null sequence is accepted; none is set here then.
    if (sequence)
        SetAudioSourceSequence(sequence);
}

SilenceRenderOperation::~SilenceRenderOperation() = default;

void SilenceRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    // Takes start and end, not a length: start 1000 and length 500 pass 1000 and 1500.
    detail::CaptureGroup(Data(), sequence, GetStart(), GetStart() + GetLength(), false);
}

void SilenceRenderOperation::Render()
{
    std::map<int, AudioBlockReferences> out;
    for (int key : detail::GroupKeys(Data().group))
        out[key] = detail::SilenceReferences(GetLength());
    // The map is moved away here, so it must be complete by now.
    detail::SetRenderOutput(Data(), std::move(out), GetLength());
    SetProgress(100.0f);
}

} // namespace hbe
