#include "hvc/components/denoise/CDenoise.h"

#include <optional>

namespace hvc::components::denoise {

struct CDenoise::Impl {
    dsp::denoise::DENOISE print;
    std::vector<int> mask;
    int sampleRate = 0;
    struct Kept {
        dsp::denoise::DENOISE print;
        std::vector<int> mask;
    };
    std::optional<Kept> saved;
};

CDenoise::CDenoise() : impl_(std::make_unique<Impl>()) {}
CDenoise::~CDenoise() = default;

void CDenoise::Save()
{
    impl_->saved = Impl::Kept{impl_->print, impl_->mask};
}

bool CDenoise::Restore()
{
    if (!impl_->saved)
        return false;
    impl_->print = std::move(impl_->saved->print);
    impl_->mask = std::move(impl_->saved->mask);
    impl_->saved.reset();
    return true;
}

bool CDenoise::HasSavedPrint() const { return impl_->saved.has_value(); }

void CDenoise::SetSampleRate(int sampleRate)
{
    if (sampleRate > 0)
        impl_->sampleRate = sampleRate;
}

int CDenoise::GetSampleRate() const { return impl_->sampleRate; }

dsp::denoise::DENOISE& CDenoise::GetDenoise() { return impl_->print; }
const dsp::denoise::DENOISE& CDenoise::GetDenoise() const { return impl_->print; }

void CDenoise::CopyCaptureResult(const int* values, int count)
{
    impl_->mask.clear();
    if (values && count > 0)
        impl_->mask.assign(values, values + count);
}

const std::vector<int>& CDenoise::GetCaptureChannelMask() const { return impl_->mask; }

void CDenoise::CleanUp()
{
    impl_->saved.reset();
}

CDenoise& GetInstance()
{
    static CDenoise instance;
    return instance;
}

} // namespace hvc::components::denoise
