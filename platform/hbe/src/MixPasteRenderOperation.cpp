/*
 * Mixes copied audio, repeated as often as asked, into a range of existing audio. The constructor
 * fixes the mix settings and total length, CaptureInput takes the existing audio, and
 * SetCopiedAudio has to supply the other side before the render takes the data. Render checks that
 * both sides match, first filters the copied audio if it is limited to certain frequencies, then
 * mixes piece by piece into a file. Problems found during construction are stored as a refusal
 * instead of thrown.
 */
#include "hbe/MixPasteRenderOperation.h"

#include <algorithm>
#include <stdexcept>

#include "hbe/AudioSourceSequence.h"
#include "hbe/spectral/BitMask.h"
#include "render/SequenceRenderData.h"
#include "zvaudiodsp/MixPaste.h"
#include "zvaudiodsp/spectral/SpectralRegion.h"
#include "zvcore/threads/Threads.h"

namespace hbe {

// Everything the mix needs besides the base class's data. The setters write it under the lock of
// Data() and only until the data is taken; Render then reads it without the lock.
struct MixPasteRenderOperation::Mix {
    // Kept as given, even if negative, because CaptureInput turns a negative value into a refusal.
    // copiedLength, in contrast, is raised to at least 0.
    int64_t selectionLength = 0;
    int64_t copiedLength = 0;
    dsp::MixPasteParams params;
    bool crossFade = false;
    double crossFadeMilliseconds = 0.0;
    // the frequencies the mix is limited to (SetSpectralParams)
    bool spectral = false;
    float low = 0.0f, high = 1.0f;
    boost::intrusive_ptr<spectral::BitMask> mask;

    // the copied audio, captured on the main thread
    bool copiedGiven = false;
    // Set when the copied audio's own region does not cover all of it. It is separate from
    // spectral, and either one brings on the filtering pass.
    bool copiedSpectral = false;
    detail::SequenceRegion copiedRegion;
    int32_t copiedRate = 0;
    std::vector<detail::ChannelSnapshot> copied;
};

MixPasteRenderOperation::MixPasteRenderOperation(const zvcore::UTF16String& progressDescription,
                                                 const zvcore::UTF16String& generalDescription,
                                                 const boost::intrusive_ptr<AudioSourceSequence>& sequence,
                                                 const AudioSourceChannelGroup& channels, int64_t start,
                                                 int64_t selectionLength, int64_t copiedLength, double copiedVolume,
                                                 double existingVolume, bool invert, int type, bool crossFade,
                                                 double crossFadeAmount, int loopTimes)
    : AsyncSequenceRenderOperation(progressDescription, generalDescription, channels, start, 0),
      mix_(std::make_unique<Mix>())
{
    Mix& m = *mix_;
    m.selectionLength = selectionLength;
    m.copiedLength = std::max<int64_t>(copiedLength, 0);
    m.params.copiedVolume = copiedVolume;
    m.params.existingVolume = existingVolume;
    m.params.invert = invert;
    m.params.mode = type;
    m.crossFade = crossFade;
    m.crossFadeMilliseconds = crossFadeAmount;
    try {
        m.params.length = dsp::GetMixPasteLength(m.copiedLength, loopTimes);
    } catch (const std::invalid_argument&) {
        Data().refusal = u"The mixed audio would be too long.";
    }
    // Insert and Modulate are the first and last valid modes. An unknown mode replaces a refusal
    // about the length.
    if (type < dsp::kMixPasteMode_Insert || type > dsp::kMixPasteMode_Modulate)
        Data().refusal = u"The mix paste mode is unknown.";
    // The base was constructed with length 0. The mixed length has to be in place before the
    // sequence is handed over, because CaptureInput works out its end from GetLength().
    Data().length = m.params.length;
    if (sequence)
        SetAudioSourceSequence(sequence);
}

MixPasteRenderOperation::~MixPasteRenderOperation() = default;

void MixPasteRenderOperation::CaptureInput(const AudioSourceSequence& sequence)
{
    RenderData& d = Data();
    // The existing audio under the whole mixed range, as far as the sequence reaches; the range
    // that must lie inside the audio is the selection.
    const int64_t end = std::min(GetStart() + GetLength(), sequence.GetDuration());
    // A start beyond the audio gives an empty capture, not a reversed range. With start 900, mixed
    // length 300 and a sequence of 1000, 900 to 1000 is captured.
    detail::CaptureGroup(d, sequence, GetStart(), std::max(end, GetStart()));
    d.readFrom = GetStart();
    // A selection of 50 at 900 therefore requires audio only up to 950, even when the mix runs
    // past the end.
    d.readTo = GetStart() + std::max<int64_t>(mix_->selectionLength, 0);
    if (mix_->selectionLength < 0)
        d.readTo = GetStart() - 1; // a negative selection is refused as outside the audio
}

bool MixPasteRenderOperation::SetCopiedAudio(const boost::intrusive_ptr<AudioSourceSequence>& copied)
{
    if (!copied || !HV_ASSERT_MAIN_THREAD())
        return false;
    // The check and the changes happen under one lock, so the copied audio cannot be swapped once
    // the render has taken its data.
    std::lock_guard lock(Data().mutex);
    if (Data().taken)
        return false;
    Mix& m = *mix_;
    m.copied = detail::SnapshotChannels(*copied);
    m.copiedRate = copied->GetSampleRate();
    // Copied audio restricted to frequencies is a spectral mix.
    m.copiedRegion = detail::CaptureRegion(*copied);
    m.copiedSpectral = !m.copiedRegion.IsWhole(0, m.copiedLength, m.copiedRate);
    m.copiedGiven = true;
    return true;
}

// low and high are fractions of half the sample rate. Passing 0, 1 and no mask lifts the limit
// again.
void MixPasteRenderOperation::SetSpectralParams(float low, float high,
                                                const boost::intrusive_ptr<spectral::BitMask>& mask)
{
    std::lock_guard lock(Data().mutex);
    if (Data().taken)
        return;
    Mix& m = *mix_;
    m.spectral = mask != nullptr || low > 0.0f || high < 1.0f;
    m.low = low;
    m.high = high;
    m.mask = mask;
}

// Replaces the copied channels with versions filtered through both restrictions. It runs in the
// first half of the progress range, and on cancellation leaves the channels as they were.
void MixPasteRenderOperation::RestrictCopiedAudio()
{
    Mix& m = *mix_;
    const int rate = m.copiedRate;
    const int size = dsp::spectral::StftFrameSize(rate);
    const int64_t length = m.copiedLength;
    // The two restrictions over the copied audio from its start; either may hold everything.
    dsp::spectral::SpectralRegion own;
    // With only the length set, the region holds every frequency, so an absent restriction has no
    // effect on the product below.
    own.length = length;
    if (m.copiedSpectral)
        own = m.copiedRegion.Within(0, length, 0);
    dsp::spectral::SpectralRegion params;
    params.length = length;
    if (m.spectral) {
        const double nyquist = 0.5 * double(rate);
        // At 48000 Hz the factor is 24000, so a low of 0.25 becomes 6000 Hz.
        params.lowHz = double(m.low) * nyquist;
        params.highHz = double(m.high) * nyquist;
        params.mask = m.mask ? &m.mask->GetRaster() : nullptr;
    }
    // Shared ownership lets the edit function be copied without copying the cells, and keeps them
    // alive as long as any copy exists.
    auto a = std::make_shared<const dsp::spectral::RegionCells>(own, rate, size);
    auto b = std::make_shared<const dsp::spectral::RegionCells>(params, rate, size);
    // Only the cells both hold are kept.
    const dsp::spectral::FrameEdit edit = [a, b](dsp::spectral::Frame& frame) {
        const int bins = frame.BinCount();
        auto* inA = reinterpret_cast<uint8_t*>(frame.Scratch());
        uint8_t* inB = inA + bins; // the scratch holds bins floats: room for both
        a->Cells(frame.Centre(), inA);
        b->Cells(frame.Centre(), inB);
        // Weights run from 0 to 255, and a bin with 255 in both is left untouched. A weight of 128
        // in both scales it by about 0.5 * 0.5 = 0.25, and 0 in either one silences it.
        std::complex<float>* x = frame.Bins();
        // A soft cell keeps its share of both.
        for (int k = 0; k < bins; ++k)
            if (inA[k] != 255 || inB[k] != 255)
                x[k] *= float(inA[k]) * float(inB[k]) / (255.0f * 255.0f);
    };

    detail::StreamTarget target;
    for (size_t c = 0; c < m.copied.size(); ++c) {
        // Plain channel indices serve as keys, and the loop at the end uses the same indices to
        // fetch the results.
        target.keys.push_back(int(c));
        target.layout.push_back(zvmediatypes::kAudioChannel_Unknown);
    }
    target.sampleRate = rate;
    target.length = length;
    dsp::spectral::StftSettings settings;
    settings.sampleRate = rate;
    settings.channelCount = int(m.copied.size());
    settings.length = length;
    settings.sourceLength = length;
    const auto reader = [&m](int channel, int64_t position, int64_t count, float* out) {
        m.copied[size_t(channel)].Read(position, count, out);
        return true;
    };
    int64_t written = 0;
    auto restricted = detail::RenderStreamsToFile(
        target,
        [&](const dsp::spectral::RenderSink& sink, const dsp::ScanControl& control) {
            return dsp::spectral::RenderStft(settings, edit, reader, sink, control);
        },
        {}, [this] { return IsCancelRequested(); }, [this](float p) { SetProgress(p); }, 0.0f, 50.0f, written);
    // The result is incomplete, so the channels are not replaced. Render tests for cancellation
    // right after the call and ends without output.
    if (written < length)
        return; // cancelled
    // Done only now because the reader takes its input from these same snapshots during the whole
    // pass.
    for (size_t c = 0; c < m.copied.size(); ++c)
        m.copied[c] = detail::ChannelSnapshot(std::move(restricted[int(c)]));
}

// The checks come before any filtering or mixing. What follows takes each as fulfilled, so
// FailRender must not return to this point.
void MixPasteRenderOperation::Render()
{
    RenderData& d = Data();
    Mix& m = *mix_;
    const std::vector<int> keys = detail::GroupKeys(d.group);
    if (!m.copiedGiven)
        detail::FailRender(u"No copied audio was given to mix.");
    // Channels are paired by position: copied channel i is mixed into the channel of keys[i], so
    // the counts have to agree.
    if (m.copied.size() != keys.size())
        detail::FailRender(u"The copied audio has " + zvcore::UTF8to16(std::to_string(m.copied.size())) +
                           u" channels, the mix " + zvcore::UTF8to16(std::to_string(keys.size())) + u".");
    // Nothing here resamples, and the mix advances both sides sample by sample.
    if (m.copiedRate != d.format.GetSampleRate())
        detail::FailRender(u"The copied audio is at another sample rate than the audio it is mixed into.");
    const bool restricted = (m.spectral || m.copiedSpectral) && m.copiedLength > 0;
    if (restricted) {
        RestrictCopiedAudio();
        if (IsCancelRequested())
            return; // nothing mixed yet: nothing is kept
    }
    dsp::MixPasteParams params = m.params;
    // Worked out on a copy of the settings, as the milliseconds can be converted only with the
    // sample rate of the target audio.
    params.crossfadeLength =
        dsp::GetMixPasteCrossfadeLength(m.crossFade, m.crossFadeMilliseconds, d.format.GetSampleRate(), params.length);
    std::vector<const detail::ChannelSnapshot*> existing;
    for (int key : keys)
        existing.push_back(&d.input[key]);

    detail::RenderPass pass{int(keys.size()), params.length, {}, {}};
    // After filtering, the mix fills the second half: p = 40 shows as 50 + 40 * 50 / 100 = 70.
    // Without filtering p is shown unchanged.
    const float progressFrom = restricted ? 50.0f : 0.0f;
    detail::PieceProgress progress(
        [this, progressFrom](float p) { SetProgress(progressFrom + p * (100.0f - progressFrom) / 100.0f); },
        int64_t(pass.PieceCount() * keys.size()));
    int64_t written = 0;
    auto out = detail::RenderToFile(
        keys, GetChannelLayoutFromChannelGroup(d.group), d.format.GetSampleRate(), pass,
        [&](int c, int64_t begin, int64_t end, float* o) {
            const size_t n = size_t(end - begin);
            std::vector<float> under(n), copied(n);
            // In insert mode the existing audio is not read, and under stays silent.
            if (params.mode != dsp::kMixPasteMode_Insert)
                existing[size_t(c)]->Read(begin, int64_t(n), under.data());
            // The copied audio again for every loop.
            const detail::ChannelSnapshot& source = m.copied[size_t(c)];
            // Each turn copies up to the end of the current loop. With a copied length of 1000, a
            // piece from 900 to 2300 takes 100 samples from 900, then 1000 from 0, then 300 from
            // 0.
            for (int64_t at = begin; at < end;) {
                const int64_t inLoop = at % m.copiedLength;
                const int64_t take = std::min(end - at, m.copiedLength - inLoop);
                source.Read(inLoop, take, copied.data() + (at - begin));
                at += take;
            }
            // Receives begin as well, since the buffers hold one piece and do not show where in
            // the whole mix it lies.
            dsp::MixPaste(params, begin, under.data(), copied.data(), o, n);
        },
        [this] { return IsCancelRequested(); }, progress, written);
    detail::SetRenderOutput(d, std::move(out), written);
}

} // namespace hbe
