#include "hbe/AudioHvComp.h"

#include "zvaudiofilterhost/AudioFilter.h"

namespace hbe {

AudioComponent::~AudioComponent() = default;

boost::intrusive_ptr<AudioHvComp> AudioHvComp::Create(const boost::intrusive_ptr<zvaudiofilterhost::AudioFilter>& filter)
{
    return filter ? boost::intrusive_ptr<AudioHvComp>(new AudioHvComp(filter)) : nullptr;
}

AudioHvComp::AudioHvComp(boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> filter) : filter_(std::move(filter)) {}

AudioHvComp::~AudioHvComp() = default;

boost::intrusive_ptr<zvaudiofilterhost::AudioFilter> AudioHvComp::GetAudioFilter() const { return filter_; }

} // namespace hbe
