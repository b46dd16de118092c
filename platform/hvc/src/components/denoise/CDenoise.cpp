/*
 * Holds a learned noise print and turns it into a flat block of bytes and back. GetProfileSettings
 * and SetProfileSettings share one layout, so a change to one needs the same change in the other
 * and in the size constants. Loading builds the new print aside and installs it only after the
 * checks pass, so rejected bytes leave the current print, rate and mask as they were. Capture,
 * saving and restoring are passed on to the LearnedPrint base, whose state the other methods read.
 */
#include "hvc/components/denoise/CDenoise.h"

#include "components/LearnedPrint.h"
#include "components/ProfileBytes.h"

namespace hvc::components::denoise {

namespace {
constexpr char kTag[5] = "HVNR";
// Tag, version, rate, channel count, bins; then per channel the frames averaged and the powers.
constexpr size_t kHeaderBytes = 4 + 4 * 4;
// Eight bytes for the frame count and four per bin; a two-channel profile is the 20 header bytes
// plus twice this.
constexpr size_t kChannelBytes = 8 + size_t(dsp::denoise::kBins) * 4;
} // namespace

struct CDenoise::Impl : detail::LearnedPrint<dsp::denoise::DENOISE> {
    std::string fileName;
};

CDenoise::CDenoise() : impl_(std::make_unique<Impl>()) {}
CDenoise::~CDenoise() = default;

void CDenoise::Save() { impl_->Save(); }
bool CDenoise::Restore() { return impl_->Restore(); }
bool CDenoise::HasSavedPrint() const { return impl_->saved.has_value(); }

void CDenoise::SetSampleRate(int sampleRate) { impl_->SetSampleRate(sampleRate); }
int CDenoise::GetSampleRate() const { return impl_->sampleRate; }

dsp::denoise::DENOISE& CDenoise::GetDenoise() { return impl_->print; }
const dsp::denoise::DENOISE& CDenoise::GetDenoise() const { return impl_->print; }

void CDenoise::CopyCaptureResult(const int* values, int count) { impl_->CopyCaptureResult(values, count); }

const std::vector<int>& CDenoise::GetCaptureChannelMask() const { return impl_->mask; }

// Drops only the saved copy; the current print stays in use.
void CDenoise::CleanUp() { impl_->saved.reset(); }

std::int16_t CDenoise::GetChannelCount() const
{
    const dsp::denoise::DENOISE& p = impl_->print;
    // Without a captured print the count is 0, whatever the channels field holds.
    return p.captured ? std::int16_t(p.channels) : 0;
}

bool CDenoise::GetProfileSettings(std::vector<std::uint8_t>& out) const
{
    // Cleared before the checks, so a false return leaves the caller an empty vector.
    out.clear();
    const dsp::denoise::DENOISE& p = impl_->print;
    // The loop below indexes both vectors by channel, so their sizes must match the channel count
    // before anything is written.
    if (!p.captured || p.channels <= 0 || p.noisePrint.size() != size_t(p.channels) ||
        p.frames.size() != size_t(p.channels))
        return false;
    for (const std::vector<float>& bins : p.noisePrint)
        if (bins.size() != size_t(dsp::denoise::kBins))
            return false;
    detail::ProfileWriter w(out);
    w.Tag(kTag);
    w.U32(detail::kProfileBytesVersion);
    w.U32(std::uint32_t(p.sampleRate));
    w.U32(std::uint32_t(p.channels));
    w.U32(std::uint32_t(dsp::denoise::kBins));
    for (size_t c = 0; c < size_t(p.channels); ++c) {
        w.I64(p.frames[c]);
        w.Floats(p.noisePrint[c]);
    }
    return true;
}

bool CDenoise::SetProfileSettings(const void* data, size_t size)
{
    detail::ProfileReader r(data, size);
    std::uint32_t version = 0, rate = 0, channels = 0, bins = 0;
    if (!r.Tag(kTag) || !r.U32(version) || version != detail::kProfileBytesVersion || !r.U32(rate) ||
        !r.U32(channels) || !r.U32(bins))
        return false;
    // The channel limit is tested before the size is computed from it. The size must match
    // exactly, so both cut-off data and trailing bytes are refused.
    if (rate == 0 || rate > detail::kMaxProfileSampleRate || channels == 0 || channels > detail::kMaxProfileChannels ||
        bins != std::uint32_t(dsp::denoise::kBins) || size != kHeaderBytes + size_t(channels) * kChannelBytes)
        return false;
    dsp::denoise::DENOISE print;
    print.captured = 1;
    print.channels = int32_t(channels);
    print.sampleRate = int32_t(rate);
    print.frames.resize(channels);
    print.noisePrint.resize(channels);
    for (size_t c = 0; c < channels; ++c)
        if (!r.I64(print.frames[c]) || print.frames[c] <= 0 || !r.Powers(bins, print.noisePrint[c]))
            return false;
    Impl& d = *impl_;
    d.print = std::move(print);
    d.sampleRate = int(rate);
    // A loaded profile marks each of its channels with 1 in the capture mask, replacing the
    // earlier mask.
    d.mask.assign(channels, 1);
    return true;
}

void CDenoise::SetFileName(const std::string& name) { impl_->fileName = name; }
const std::string& CDenoise::GetFileName() const { return impl_->fileName; }

CDenoise& GetInstance()
{
    // Built on the first call, and only once even if several threads make that call together.
    static CDenoise instance;
    return instance;
}

} // namespace hvc::components::denoise
