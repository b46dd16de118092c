// "SpecEdit"'s fill-in run: the range (a click or a short gap) filled in from the audio on either
// side of it, in one piece; with a spectral selection on the sequence only the share of the audio
// inside it (time range, band and mask) is replaced, the rest keeps its samples. The range and
// 128 samples of context on either side are written back, clipped to the sequence.
#include <algorithm>
#include <vector>

#include "Scripting/DSPTests/SpecEditTestObject.h"
#include "Scripting/DSPTests/private/TestWriteBack.h"
#include "Wave/WaveDocument.h"
#include "hbe/AudioSourceSequence.h"
#include "hbe/afs/AudioFileSystem.h"
#include "hbe/afs/VirtualAudioFile.h"
#include "hbe/spectral/BitMask.h"
#include "hbe/spectral/FFTWindowType.h"
#include "zvaudiodsp/spectral/FillIn.h"

namespace hsc::dom {

namespace {

// The window read: the range with this much context on either side (the range starts at this
// window index); the window written back: the range with half of it.
constexpr int64_t kContext = 256;
constexpr int64_t kWrittenContext = 128;

using Planes = std::vector<std::vector<float>>;

std::vector<float*> Pointers(Planes& planes, int64_t offset = 0)
{
    std::vector<float*> pointers;
    for (auto& plane : planes)
        pointers.push_back(plane.data() + offset);
    return pointers;
}

void AddInto(Planes& to, const Planes& from)
{
    for (size_t c = 0; c < to.size(); ++c)
        for (size_t i = 0; i < to[c].size(); ++i)
            to[c][i] += from[c][i];
}

} // namespace

bool SpecEditTestObject::RunFillClick()
{
    const std::optional<dsptests::WriteBackTarget> target = dsptests::FindTarget();
    // Checked before anything is made: the longest range bounds every buffer below.
    if (!target || target->length > int64_t(dsp::CFillIn::GetMaximumLength()))
        return false;
    hbe::AudioSourceSequence& sequence = *target->sequence;
    const bool spectral = sequence.HasValidSpectralSelection();
    const boost::intrusive_ptr<hbe::spectral::BitMask> mask =
        spectral ? target->document->GetSpectralBitMask() : nullptr;

    const size_t channels = size_t(target->channels);
    const int64_t window = target->length + 2 * kContext;
    const int64_t windowStart = target->start - kContext;
    Planes unedited(channels, std::vector<float>(size_t(window), 0.0f));
    Planes outside(spectral ? channels : 0, std::vector<float>(size_t(window), 0.0f));
    std::vector<float*> a = Pointers(unedited);
    if (spectral) {
        std::vector<float*> c = Pointers(outside);
        if (!sequence.GetSpectralAudioData(windowStart, window, a.data(), c.data()))
            return false;
        AddInto(unedited, outside);
    } else if (!sequence.GetAudioData(windowStart, window, target->channels, a.data(), false)) {
        return false;
    }

    Planes filled = unedited;
    {
        dsp::CFillIn fillIn;
        fillIn.Init(int(kContext), 0);
        for (auto& plane : filled)
            fillIn.FillInNow(int(kContext), int(target->length + kContext), plane.data(), nullptr, 0.0f, 100.0f,
                             nullptr);
    }

    Planes* output = &filled;
    Planes insideFilled;
    if (spectral) {
        // The filled window split again by the same selection over a sequence of its own.
        const hbe::AudioFormat format = dsptests::OutputFormat(sequence);
        const boost::intrusive_ptr<hbe::afs::VirtualAudioFile> scratch =
            hbe::afs::AudioFileSystem::AudioFileCreateNormal(format.GetSampleRate(), format.GetChannelLayout());
        if (!scratch)
            return false;
        scratch->SetFormat(format);
        std::vector<float*> b = Pointers(filled);
        if (!scratch->WriteChannels(b.data(), window))
            return false;
        const boost::intrusive_ptr<hbe::AudioSourceSequence> temporary =
            hbe::AudioSourceSequence::Create(u"spec-temp", scratch, u"temp format");
        if (!temporary)
            return false;
        const float nyquist = float(target->sampleRate) * 0.5f;
        const float low = target->document->GetFrequencyLow() * nyquist;
        const float high = target->document->GetFrequencyHigh() * nyquist;
        temporary->SetSpectralAttributes(512, hbe::spectral::kFFTWindowType_Blackman, 1.0);
        temporary->SetSpecEditRange(kContext, target->length, double(low), double(high));
        temporary->SetSpecEditBitMask(mask);
        // The same selection as the document's: inverted as it is.
        temporary->SetInverseFrequencies(sequence.GetInverseFrequencies());
        insideFilled.assign(channels, std::vector<float>(size_t(window), 0.0f));
        std::vector<float*> d = Pointers(insideFilled);
        if (!temporary->GetSpectralAudioData(0, window, d.data(), nullptr))
            return false;
        AddInto(insideFilled, outside);
        output = &insideFilled;
    }

    // The range and its written context, clipped to the sequence: nothing is written before 0,
    // and the silence read past the end does not lengthen the document.
    const int64_t from = std::max<int64_t>(target->start - kWrittenContext, 0);
    const int64_t to = std::min(target->start + target->length + kWrittenContext, sequence.GetDuration());
    if (to <= from)
        return false;
    dsptests::WriteBackTarget written = *target;
    written.start = from;
    written.length = to - from;
    dsptests::WriteBackSettings settings;
    settings.chunk = written.length;
    settings.insertion = dsptests::Insertion::kReplace;
    std::vector<float*> pointers = Pointers(*output, from - windowStart);
    return dsptests::WriteBack(
        written, settings,
        [&](int64_t, int64_t, std::vector<float*>& buffers) {
            buffers = pointers;
            return true;
        },
        written.length);
}

} // namespace hsc::dom
