#include "hvc/components/DynamicNoiseRemovalCore.h"

#include <algorithm>
#include <optional>

namespace hvc::components {

struct DynamicNoiseRemovalCore::Impl {
    dsp::dnz::DNZDENOISE model;
    std::vector<int> mask;
    int sampleRate = 0;
    struct Kept {
        dsp::dnz::DNZDENOISE model;
        std::vector<int> mask;
    };
    std::optional<Kept> saved;
};

DynamicNoiseRemovalCore::DynamicNoiseRemovalCore() : impl_(std::make_unique<Impl>()) {}
DynamicNoiseRemovalCore::~DynamicNoiseRemovalCore() = default;

DynamicNoiseRemovalCore& DynamicNoiseRemovalCore::GetInstance()
{
    static DynamicNoiseRemovalCore instance;
    return instance;
}

void DynamicNoiseRemovalCore::Save()
{
    impl_->saved = Impl::Kept{impl_->model, impl_->mask};
}

bool DynamicNoiseRemovalCore::Restore()
{
    if (!impl_->saved)
        return false;
    impl_->model = std::move(impl_->saved->model);
    impl_->mask = std::move(impl_->saved->mask);
    impl_->saved.reset();
    return true;
}

bool DynamicNoiseRemovalCore::HasSavedModel() const { return impl_->saved.has_value(); }

void DynamicNoiseRemovalCore::SetSampleRate(int sampleRate)
{
    if (sampleRate > 0)
        impl_->sampleRate = sampleRate;
}

int DynamicNoiseRemovalCore::GetSampleRate() const { return impl_->sampleRate; }

dsp::dnz::DNZDENOISE& DynamicNoiseRemovalCore::GetDenoise() { return impl_->model; }
const dsp::dnz::DNZDENOISE& DynamicNoiseRemovalCore::GetDenoise() const { return impl_->model; }

void DynamicNoiseRemovalCore::CopyCaptureResult(const int* values, int count)
{
    impl_->mask.clear();
    if (values && count > 0)
        impl_->mask.assign(values, values + count);
}

const std::vector<int>& DynamicNoiseRemovalCore::GetCaptureChannelMask() const { return impl_->mask; }

void DynamicNoiseRemovalCore::CleanUp()
{
    Impl& d = *impl_;
    d.saved.reset();
    const dsp::dnz::DNZDENOISE& m = d.model;
    // The mask has an entry per channel of the document; the model one channel per entry set.
    const auto learnedFrom = std::count_if(d.mask.begin(), d.mask.end(), [](int v) { return v != 0; });
    const bool complete = m.learned && m.channels > 0 && m.sampleRate == d.sampleRate &&
                          learnedFrom == m.channels &&
                          dsp::dnz::ModelLength(m, m.channels) > 0;
    d.model.ready = complete ? 1 : 0;
}

} // namespace hvc::components
