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
    if (spectral_)
        detail::CaptureSpectralInput(Data(), sequence, GetStart(), GetStart() + GetLength(),
                                     detail::StftMargin(sequence.GetSampleRate()));
    else
        detail::CaptureGroup(Data(), sequence, GetStart(), GetStart() + GetLength());
}

void CopyRenderOperation::Render()
{
    RenderData& d = Data();
    if (d.spectral && !d.spectral->region.IsWhole(GetStart(), GetLength(), d.format.GetSampleRate())) {
        int64_t written = 0;
        auto out = detail::RenderRegionGains(
            d, GetStart(), GetLength(), dsp::spectral::RegionGains{1.0f, 0.0f}, {},
            [this] { return IsCancelRequested(); }, [this](float p) { SetProgress(p); }, 0.0f, 100.0f, written);
        detail::SetRenderOutput(d, std::move(out), written);
        return;
    }
    std::map<int, AudioBlockReferences> out;
    for (int key : detail::GroupKeys(Data().group)) {
        auto it = Data().input.find(key);
        out[key] = it != Data().input.end() ? it->second.Refs() : detail::SilenceReferences(GetLength());
    }
    detail::SetRenderOutput(Data(), std::move(out), GetLength());
    SetProgress(100.0f);
}

} // namespace hbe
