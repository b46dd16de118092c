/*
 * Renders a spectral edit of a time range of a sequence, keeping or removing the frequencies of a
 * region. The options are set first, the input is then captured from the sequence, and the render
 * works from that captured data. A region covering the whole range is answered with references to
 * silence or to the input; otherwise gains are applied through the spectrum.
 */
#include "hbe/SpecEditRenderOperation.h"

#include "hbe/AudioSourceSequence.h"
#include "render/SequenceRenderData.h"

namespace hbe {

SpecEditRenderOperation::SpecEditRenderOperation(const zvcore::UTF16String& progressDescription,
                                                 const zvcore::UTF16String& generalDescription,
                                                 const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                 const AudioSourceChannelGroup& channels, int64_t start,
                                                 int64_t length)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length)
{
    if (sequence)
        SetAudioSourceSequence(sequence);
}

SpecEditRenderOperation::~SpecEditRenderOperation() = default;

void SpecEditRenderOperation::Initialize(bool invert, bool logMode)
{
    // The mutex makes the test of taken and the two writes one step; once the input is taken, a
    // call changes nothing.
    std::lock_guard lock(Data().mutex);
    if (Data().taken)
        return; // the render reads these with its input
    invert_ = invert;
    logMode_ = logMode;
}

void SpecEditRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    detail::CaptureSpectralInput(Data(), sequence, GetStart(), GetStart() + GetLength(),
                                 detail::StftMargin(sequence.GetSampleRate()));
}

void SpecEditRenderOperation::Render()
{
    RenderData& d = Data();
    detail::SequenceRegion& region = d.spectral->region;
    // The row scale must be in the region before the gains are worked out from it.
    region.logRows = logMode_;
    std::map<int, AudioBlockReferences> out;
    // This path does no spectral processing, so it must report full progress itself before
    // returning.
    if (region.IsWhole(GetStart(), GetLength(), d.format.GetSampleRate())) {
        // Every frequency of the range: removed it is silence, kept it is the audio itself.
        for (int key : detail::GroupKeys(d.group))
            out[key] = invert_ ? detail::SilenceReferences(GetLength()) : d.input[key].Refs();
        detail::SetRenderOutput(d, std::move(out), GetLength());
        SetProgress(100.0f);
        return;
    }
    // The callbacks let the long computation poll for cancellation and report progress through
    // this operation.
    detail::SetRegionGainsOutput(d, GetStart(), GetLength(), dsp::spectral::SpectralEditGains(invert_),
                                 [this] { return IsCancelRequested(); }, [this](float p) { SetProgress(p); });
}

} // namespace hbe
