#include "hvc/components/DynamicNoiseRemovalCore.h"

#include <algorithm>

#include "components/LearnedPrint.h"

namespace hvc::components {

struct DynamicNoiseRemovalCore::Impl : detail::LearnedPrint<dsp::dnz::DNZDENOISE> {};

DynamicNoiseRemovalCore::DynamicNoiseRemovalCore() : impl_(std::make_unique<Impl>()) {}
DynamicNoiseRemovalCore::~DynamicNoiseRemovalCore() = default;

DynamicNoiseRemovalCore& DynamicNoiseRemovalCore::GetInstance()
{
    static DynamicNoiseRemovalCore instance;
    return instance;
}

void DynamicNoiseRemovalCore::Save() { impl_->Save(); }
bool DynamicNoiseRemovalCore::Restore() { return impl_->Restore(); }
bool DynamicNoiseRemovalCore::HasSavedModel() const { return impl_->saved.has_value(); }

void DynamicNoiseRemovalCore::SetSampleRate(int sampleRate) { impl_->SetSampleRate(sampleRate); }
int DynamicNoiseRemovalCore::GetSampleRate() const { return impl_->sampleRate; }

dsp::dnz::DNZDENOISE& DynamicNoiseRemovalCore::GetDenoise() { return impl_->print; }
const dsp::dnz::DNZDENOISE& DynamicNoiseRemovalCore::GetDenoise() const { return impl_->print; }

void DynamicNoiseRemovalCore::CopyCaptureResult(const int* values, int count)
{
    impl_->CopyCaptureResult(values, count);
}

const std::vector<int>& DynamicNoiseRemovalCore::GetCaptureChannelMask() const { return impl_->mask; }

void DynamicNoiseRemovalCore::CleanUp()
{
    Impl& d = *impl_;
    d.saved.reset();
    const dsp::dnz::DNZDENOISE& m = d.print;
    // The mask has an entry per channel of the document; the model one channel per entry set.
    const auto learnedFrom = std::count_if(d.mask.begin(), d.mask.end(), [](int v) { return v != 0; });
    const bool complete = m.learned && m.channels > 0 && m.sampleRate == d.sampleRate &&
                          learnedFrom == m.channels &&
                          dsp::dnz::ModelLength(m, m.channels) > 0;
    d.print.ready = complete ? 1 : 0;
}

} // namespace hvc::components
