/*
 * Renders a range of a sequence as a copy of its own audio. CaptureInput records the range in the
 * shared render data, and Render turns that into output, either by reusing block references or,
 * when part of the range is left out, through region gains.
 */
#include "hbe/CopyRenderOperation.h"

#include "hbe/AudioSourceSequence.h"
#include "render/SequenceRenderData.h"

namespace hbe {

CopyRenderOperation::CopyRenderOperation(const zvcore::UTF16String& progressDescription,
                                         const zvcore::UTF16String& generalDescription,
                                         const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                         const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                                         bool spectral)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length),
      spectral_(spectral)
{
    if (sequence)
        SetAudioSourceSequence(sequence);
}

CopyRenderOperation::~CopyRenderOperation() = default;

void CopyRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    detail::CaptureRangeInput(Data(), sequence, GetStart(), GetStart() + GetLength(), spectral_);
}

void CopyRenderOperation::Render()
{
    RenderData& d = Data();
    // This path sets its own output and reports its own progress, so it returns before the plain
    // copy.
    if (detail::LeavesPartOut(d, GetStart(), GetLength())) {
        detail::SetRegionGainsOutput(
            d, GetStart(), GetLength(), dsp::spectral::RegionGains{1.0f, 0.0f}, [this] { return IsCancelRequested(); },
            [this](float p) { SetProgress(p); });
        return;
    }
    std::map<int, AudioBlockReferences> out;
    for (int key : detail::GroupKeys(Data().group)) {
        auto it = Data().input.find(key);
        // A channel of the group with no captured input gets silence of the full length, so each
        // key has an entry in the output.
        out[key] = it != Data().input.end() ? it->second.Refs() : detail::SilenceReferences(GetLength());
    }
    detail::SetRenderOutput(Data(), std::move(out), GetLength());
    SetProgress(100.0f);
}

} // namespace hbe
