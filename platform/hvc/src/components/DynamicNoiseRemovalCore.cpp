/*
 * Keeps a learned noise print with the channel mask it was learned from, and turns that print into
 * bytes and back. A capture is bracketed by Save, then either Restore, which puts the old print
 * and mask back, or CleanUp, which drops the copy and works out whether the new print is ready.
 * CopyCaptureResult has to deliver the mask before CleanUp, because readiness compares mask and
 * print. GetProfileSettings and SetProfileSettings must agree on one byte layout.
 */
#include "hvc/components/DynamicNoiseRemovalCore.h"

#include <algorithm>

#include "components/LearnedPrint.h"
#include "components/ProfileBytes.h"

namespace hvc::components {

namespace {
constexpr char kTag[5] = "HVDN";
// Tag, version, rate, channel count, bins, then each channel's number of spectra; then the spectra.
constexpr size_t kHeaderBytes = 4 + 4 * 4;

// A mask of {1, 0, 1} therefore needs a model of exactly 2 channels, learned at the given rate.
bool IsComplete(const dsp::dnz::DNZDENOISE& m, int sampleRate, const std::vector<int>& mask)
{
    // The mask has an entry per channel of the document; the model one channel per entry set.
    const auto learnedFrom = std::count_if(mask.begin(), mask.end(), [](int v) { return v != 0; });
    return m.learned && m.channels > 0 && m.sampleRate == sampleRate && learnedFrom == m.channels &&
           dsp::dnz::ModelLength(m, m.channels) > 0;
}
} // namespace

// The file name sits outside the saved copy, so Restore leaves it as it is.
struct DynamicNoiseRemovalCore::Impl : detail::LearnedPrint<dsp::dnz::DNZDENOISE> {
    std::string fileName;
};

DynamicNoiseRemovalCore::DynamicNoiseRemovalCore() : impl_(std::make_unique<Impl>()) {}
DynamicNoiseRemovalCore::~DynamicNoiseRemovalCore() = default;

DynamicNoiseRemovalCore& DynamicNoiseRemovalCore::GetInstance()
{
    static DynamicNoiseRemovalCore instance;
    return instance;
}

void DynamicNoiseRemovalCore::Save() { impl_->Save(); }
// False, with nothing changed, when no copy is held. Success uses the copy up, so a second call in
// a row returns false. The sample rate is not part of the copy.
bool DynamicNoiseRemovalCore::Restore() { return impl_->Restore(); }
bool DynamicNoiseRemovalCore::HasSavedModel() const { return impl_->saved.has_value(); }

void DynamicNoiseRemovalCore::SetSampleRate(int sampleRate) { impl_->SetSampleRate(sampleRate); }
int DynamicNoiseRemovalCore::GetSampleRate() const { return impl_->sampleRate; }

dsp::dnz::DNZDENOISE& DynamicNoiseRemovalCore::GetDenoise() { return impl_->print; }
const dsp::dnz::DNZDENOISE& DynamicNoiseRemovalCore::GetDenoise() const { return impl_->print; }

void DynamicNoiseRemovalCore::CopyCaptureResult(const int* values, int count)
{
    // Null values or a count of zero or less leave the mask empty, which IsComplete then refuses.
    impl_->CopyCaptureResult(values, count);
}

const std::vector<int>& DynamicNoiseRemovalCore::GetCaptureChannelMask() const { return impl_->mask; }

void DynamicNoiseRemovalCore::CleanUp()
{
    Impl& d = *impl_;
    // From here on Restore has nothing to go back to: the new print is accepted.
    d.saved.reset();
    d.print.ready = IsComplete(d.print, d.sampleRate, d.mask) ? 1 : 0;
}

std::int16_t DynamicNoiseRemovalCore::GetChannelCount() const
{
    const dsp::dnz::DNZDENOISE& m = impl_->print;
    return m.learned ? std::int16_t(m.channels) : 0;
}

bool DynamicNoiseRemovalCore::GetProfileSettings(std::vector<std::uint8_t>& out) const
{
    out.clear();
    const dsp::dnz::DNZDENOISE& m = impl_->print;
    if (!m.learned || m.channels <= 0 || m.channel.size() != size_t(m.channels))
        return false;
    // Every channel is checked before the first byte is written, so a false return leaves `out`
    // empty.
    for (const dsp::dnz::DNZChannelModel& c : m.channel)
        if (c.bins != dsp::dnz::kBins || c.spectra <= 0 || c.spectra > dsp::dnz::kMaxSpectra ||
            c.values.size() != size_t(c.bins) * size_t(c.spectra))
            return false;
    detail::ProfileWriter w(out);
    w.Tag(kTag);
    w.U32(detail::kProfileBytesVersion);
    w.U32(std::uint32_t(m.sampleRate));
    w.U32(std::uint32_t(m.channels));
    w.U32(std::uint32_t(dsp::dnz::kBins));
    // The counts go ahead of all spectra so that the reader can check the total size before it
    // reads any values.
    for (const dsp::dnz::DNZChannelModel& c : m.channel)
        w.U32(std::uint32_t(c.spectra));
    for (const dsp::dnz::DNZChannelModel& c : m.channel)
        w.Floats(c.values);
    return true;
}

bool DynamicNoiseRemovalCore::SetProfileSettings(const void* data, size_t size)
{
    detail::ProfileReader r(data, size);
    std::uint32_t version = 0, rate = 0, channels = 0, bins = 0;
    if (!r.Tag(kTag) || !r.U32(version) || version != detail::kProfileBytesVersion || !r.U32(rate) ||
        !r.U32(channels) || !r.U32(bins))
        return false;
    // The check on the bytes left covers the whole table of counts, which is why the reads of it
    // below go untested.
    if (rate == 0 || rate > detail::kMaxProfileSampleRate || channels == 0 || channels > detail::kMaxProfileChannels ||
        bins != std::uint32_t(dsp::dnz::kBins) || r.Left() < size_t(channels) * 4)
        return false;
    // Bounded: at most 256 channels of 32 spectra of 1025 bins.
    std::vector<std::uint32_t> spectra(channels);
    // Two channels with 3 and 5 spectra of 1025 bins give 20 + 8 + 8 * 1025 * 4 = 32828 bytes.
    size_t expected = kHeaderBytes + size_t(channels) * 4;
    for (std::uint32_t& n : spectra) {
        r.U32(n);
        if (n == 0 || n > std::uint32_t(dsp::dnz::kMaxSpectra))
            return false;
        expected += size_t(n) * bins * 4;
    }
    // An exact match, so trailing bytes are refused as well as missing ones.
    if (size != expected)
        return false;
    // Built aside: print, mask and rate change only once the last channel has been read, so a
    // failure leaves the current print in place.
    dsp::dnz::DNZDENOISE model;
    model.learned = 1;
    model.channels = int32_t(channels);
    model.sampleRate = int32_t(rate);
    model.channel.resize(channels);
    for (size_t c = 0; c < channels; ++c) {
        dsp::dnz::DNZChannelModel& m = model.channel[c];
        m.bins = int32_t(bins);
        m.spectra = int32_t(spectra[c]);
        if (!r.Powers(size_t(spectra[c]) * bins, m.values))
            return false;
    }
    Impl& d = *impl_;
    // The bytes carry no mask. One set entry per channel makes the count in IsComplete match the
    // model.
    d.mask.assign(channels, 1);
    d.sampleRate = int(rate);
    model.ready = IsComplete(model, d.sampleRate, d.mask) ? 1 : 0;
    d.print = std::move(model);
    return true;
}

void DynamicNoiseRemovalCore::SetFileName(const std::string& name) { impl_->fileName = name; }
const std::string& DynamicNoiseRemovalCore::GetFileName() const { return impl_->fileName; }

} // namespace hvc::components
