#include "hvc/components/denoise/CDenoise.h"

#include "components/LearnedPrint.h"

namespace hvc::components::denoise {

struct CDenoise::Impl : detail::LearnedPrint<dsp::denoise::DENOISE> {};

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

void CDenoise::CleanUp() { impl_->saved.reset(); }

CDenoise& GetInstance()
{
    static CDenoise instance;
    return instance;
}

} // namespace hvc::components::denoise
