/*
 * Repairs a time range, within a frequency band and optionally a mask, from the audio around it.
 * The capture takes the range with a margin on both sides; the render translates sequence
 * positions into positions within that capture, runs the spectral repair and stores the streamed
 * result. A range covering the whole sequence has no surroundings and gives back its input.
 */
#include "hbe/RepairRenderOperation.h"

#include "hbe/AudioSourceSequence.h"
#include "hbe/spectral/BitMask.h"
#include "render/SequenceRenderData.h"
#include "zvaudiodsp/spectral/Repair.h"

namespace hbe {

RepairRenderOperation::RepairRenderOperation(const zvcore::UTF16String& progressDescription,
                                             const zvcore::UTF16String& generalDescription,
                                             const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                             const AudioSourceChannelGroup& channels, int64_t start, int64_t length,
                                             unsigned repairArgument, double lowFrequency, double highFrequency,
                                             const boost::intrusive_ptr<spectral::BitMask>& mask)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, length),
      argument_(repairArgument), lowHz_(lowFrequency), highHz_(highFrequency), mask_(mask)
{
    // Negating the comparison also refuses a NaN for either frequency, which `low > high` would
    // let pass.
    if (!(lowFrequency <= highFrequency))
        Data().refusal = u"The frequencies to repair are not a range from a lower to a higher one.";
    if (sequence)
        SetAudioSourceSequence(sequence);
}

RepairRenderOperation::~RepairRenderOperation() = default;

void RepairRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    // The references on either side, and the frames around them.
    const int rate = sequence.GetSampleRate();
    // Milliseconds become samples at the sequence's rate: 100 ms at 48000 Hz is 4800. The product
    // is formed in 64 bits, and three transform margins are added on top.
    const int64_t margin = int64_t(dsp::spectral::kMaxReferenceMs) * rate / 1000 + 3 * detail::StftMargin(rate);
    detail::CaptureSpectralInput(Data(), sequence, GetStart(), GetStart() + GetLength(), margin);
}

void RepairRenderOperation::Render()
{
    RenderData& d = Data();
    if (GetStart() == 0 && GetLength() == d.duration) {
        // No audio on either side to repair from: the audio stays as it is.
        std::map<int, AudioBlockReferences> out;
        // The captured block references serve as the output, so no samples are rendered or
        // written.
        for (int key : detail::GroupKeys(d.group))
            out[key] = d.input[key].Refs();
        detail::SetRenderOutput(d, std::move(out), GetLength());
        SetProgress(100.0f);
        return;
    }
    const detail::SpectralInput& in = *d.spectral;
    const detail::MarginCapture& audio = in.audio;
    dsp::spectral::RepairSettings settings;
    settings.sampleRate = in.sampleRate;
    settings.channelCount = int(d.group.size());
    // The repair counts from the first captured sample. A range starting at 100000 in a capture
    // with origin 90000 starts at 10000 here.
    settings.start = GetStart() - audio.origin;
    settings.length = GetLength();
    settings.sourceLength = audio.length;
    settings.referenceMs = argument_;
    settings.lowHz = lowHz_;
    settings.highHz = highHz_;
    if (mask_) {
        // The settings only point at the raster; `mask_` keeps its owner alive throughout the
        // render.
        settings.mask = &mask_->GetRaster();
        // The mask's first column lies at the region's own start where it has a range, otherwise
        // at the operation's start, again counted from the capture's origin.
        settings.maskOrigin = (in.region.hasRange ? in.region.rangeStart : GetStart()) - audio.origin;
    }

    detail::StreamTarget target;
    target.keys = detail::GroupKeys(d.group);
    target.layout = GetChannelLayoutFromChannelGroup(d.group);
    target.sampleRate = in.sampleRate;
    target.start = settings.start;
    target.length = GetLength();
    const dsp::spectral::SourceReader reader = audio.Reader();
    int64_t written = 0;
    auto out = detail::RenderStreamsToFile(
        target,
        [&](const dsp::spectral::RenderSink& sink, const dsp::ScanControl& control) {
            return dsp::spectral::Repair(settings, reader, sink, control);
        },
        {}, [this] { return IsCancelRequested(); }, [this](float p) { SetProgress(p); }, 0.0f, 100.0f, written);
    detail::SetRenderOutput(d, std::move(out), written);
}

} // namespace hbe
