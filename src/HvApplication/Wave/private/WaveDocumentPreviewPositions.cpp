// Positions between the main audio and a preview whose offline process changed the timing of the
// region it rendered: before the region nothing moves, inside it the component maps the offset,
// after it everything moves by the difference of the lengths.
#include <cmath>

#include "Asset/WaveAsset.h"
#include "Wave/WaveDocument.h"
#include "Wave/private/WaveDocumentImpl.h"
#include "hbe/AsyncOperation.h"
#include "hbe/AudioSourceSequence.h"
#include "zvaudiofilterhost/AudioFilter.h"

namespace app {

namespace {

// The nearest whole sample, halves up. A position a component maps outside the 64-bit range (or
// to no number at all) keeps the position it was asked about.
int64_t NearestSample(double mapped, int64_t unmapped)
{
    const double rounded = std::floor(mapped + 0.5);
    if (!(rounded >= -0x1p63 && rounded < 0x1p63))
        return unmapped;
    return int64_t(rounded);
}

} // namespace

WaveDocument::AudioFilterPtr WaveDocument::GetMappingComponent() const
{
    const WaveAsset* asset = impl_->waveAsset.get();
    if (!asset || !asset->HasAudioPreviewSequence() || asset->GetCurrentPreviewProcessingJob())
        return nullptr;
    // A restricted frequency selection processes some frequencies only: the timing stays.
    if (!IsFullFrequencySelection())
        return nullptr;
    const SequencePtr sequence = asset->GetAudioSourceSequence(false);
    AudioFilterPtr component = sequence ? sequence->GetHvPreviewProcessComponent() : nullptr;
    return component && component->IsOfflineProcess() ? component : nullptr;
}

double WaveDocument::OriginalToPreviewPosition(double position) const
{
    const AudioFilterPtr component = GetMappingComponent();
    if (!component)
        return position;
    const double start = double(impl_->previewRegionStart);
    const double length = double(impl_->previewRegionLength);
    if (position <= start)
        return position;
    if (position < start + length)
        return start + component->GetProcessedPosition(position - start);
    return position - length + component->GetProcessedPosition(length);
}

double WaveDocument::PreviewToOriginalPosition(double position) const
{
    const AudioFilterPtr component = GetMappingComponent();
    if (!component)
        return position;
    const double start = double(impl_->previewRegionStart);
    const double length = double(impl_->previewRegionLength);
    if (position <= start)
        return position;
    const double processedLength = component->GetProcessedPosition(length);
    if (position < start + processedLength)
        return start + component->GetOriginalPosition(position - start);
    return position - processedLength + length;
}

int64_t WaveDocument::OriginalToPreviewPosition(int64_t position) const
{
    return NearestSample(OriginalToPreviewPosition(double(position)), position);
}

int64_t WaveDocument::PreviewToOriginalPosition(int64_t position) const
{
    return NearestSample(PreviewToOriginalPosition(double(position)), position);
}

} // namespace app
