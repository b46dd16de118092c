/*
 * Wraps an audio filter as a rack component, presenting the filter's parameters as AudioParam
 * objects and passing value, name and latency requests on to it. A component may start without a
 * filter and be given one later; until then the getters return fallbacks. Changes to the filter or
 * its values are reported through NotifyHolder, which is how a rack holding the component learns
 * of them.
 */
#include "hbe/AudioHvComp.h"

#include <algorithm>

#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

namespace {

std::vector<boost::intrusive_ptr<AudioParam>> ParamsOf(const zvaudiofilterhost::AudioFilter& filter)
{
    std::vector<boost::intrusive_ptr<AudioParam>> params;
    // The descriptor's order is kept.
    for (const auto& p : filter.GetDescriptor().GetParameters()) {
        AudioParam::Description d;
        d.name = zvcore::UTF8to16(p.name);
        d.minimum = float(p.minimum);
        d.maximum = float(p.maximum);
        d.defaultValue = float(p.defaultValue);
        d.scale = p.logarithmic ? AudioParamNormalizer::Scale::Logarithmic : AudioParamNormalizer::Scale::Linear;
        d.automatable = p.automatable;
        d.exposed = p.exposed;
        params.push_back(AudioParam::Create(d));
    }
    return params;
}

} // namespace

boost::intrusive_ptr<AudioHvComp> AudioHvComp::Create(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& filter)
{
    // A null filter gives a null component, which lets a caller pass on a failed effect creation
    // and test just the result.
    return filter ? boost::intrusive_ptr<AudioHvComp>(new AudioHvComp(filter)) : nullptr;
}

boost::intrusive_ptr<AudioHvComp> AudioHvComp::CreateWithoutFilter() { return new AudioHvComp(nullptr); }

AudioHvComp::AudioHvComp(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter) : filter_(std::move(filter))
{
    // Uses the member, since the constructor's argument has been moved from.
    if (filter_)
        TakeParametersOf(*filter_);
}

void AudioHvComp::TakeParametersOf(const zvaudiofilterhost::AudioFilter& filter)
{
    auto params = ParamsOf(filter);
    // A filter without parameters leaves the current AudioParams in place.
    if (!params.empty())
        SetAudioParams(AudioParams::Create(std::move(params)));
}

void AudioHvComp::SetHvComponent(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& filter)
{
    if (!filter)
        return;
    // Only the first filter supplies the parameter list; a later one is swapped in by
    // SetViDevoonent, which keeps the existing list.
    if (filter_) {
        SetViDevoonent(filter);
        return;
    }
    filter_ = filter;
    TakeParametersOf(*filter_);
    NotifyHolder(kBypassChange);
}

AudioHvComp::~AudioHvComp() = default;

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> AudioHvComp::GetAudioFilter() const { return filter_; }
void AudioHvComp::SetViDevoonent(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& filter)
{
    if (!filter || filter == filter_)
        return;
    filter_ = filter;
    // Sent as a bypass change so that a rack counts the swap even while this component is itself
    // bypassed, provided the rack is not bypassed and the slot is powered.
    NotifyHolder(kBypassChange);
}

boost::intrusive_ptr<AudioHvComp> AudioHvComp::Clone() const
{
    // The filter is cloned too, so the copy doesn't share this component's filter object.
    boost::intrusive_ptr<AudioHvComp> copy = filter_ ? Create(filter_->Clone()) : CreateWithoutFilter();
    copy->CopySettingsFrom(*this);
    return copy;
}

const zvcore::UTF16String& AudioHvComp::GetIdentifier() const
{
    return filter_ ? filter_->GetID() : AudioComponent::GetIdentifier();
}
const zvcore::UTF16String& AudioHvComp::GetDisplayName() const
{
    return filter_ ? filter_->GetDisplayName() : AudioComponent::GetIdentifier();
}
bool AudioHvComp::SetParam(int index, float value)
{
    if (!filter_)
        return false;
    // The stored values are compared, not the requested one, because the filter may adjust what it
    // is given. Setting a value that changes nothing returns true without a notice.
    const float before = filter_->GetParameter(index);
    if (!filter_->SetParameter(index, value))
        return false;
    if (filter_->GetParameter(index) != before)
        NotifyHolder(index);
    return true;
}
float AudioHvComp::GetParam(int index) const { return filter_ ? filter_->GetParameter(index) : 0.0f; }
// A negative latency from the filter counts as 0, so it can't reduce the rack's sum.
int AudioHvComp::GetLatency(int sampleRate) const { return filter_ ? std::max(0, filter_->GetLatency(sampleRate)) : 0; }

} // namespace hbe
