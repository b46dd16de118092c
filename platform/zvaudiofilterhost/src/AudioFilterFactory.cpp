/*
 * Turns an effect ID into a new AudioFilter. An ID the descriptor manager knows yields a built-in
 * class; other IDs are looked up among the makers registered at run time. Registration refuses IDs
 * that have a descriptor, because creation tries descriptors first and would not reach such a
 * maker. One mutex guards the map of makers, while the descriptor manager is asked without holding
 * it.
 */
#include "zvaudiofilterhost/AudioFilterFactory.h"

#include <map>
#include <mutex>

#include "BuiltInFilters.h"
#include "PanelFilters.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"

namespace zvaudiofilterhost {

struct AudioFilterFactory::Impl {
    mutable std::mutex mutex;
    std::map<zvcore::UTF16String, Maker> registered;
};

AudioFilterFactory::AudioFilterFactory() : impl_(std::make_unique<Impl>()) {}
AudioFilterFactory::~AudioFilterFactory() = default;

AudioFilterFactory& AudioFilterFactory::GetInstance()
{
    static AudioFilterFactory factory;
    return factory;
}

bool AudioFilterFactory::RegisterAudioFilter(const zvcore::UTF16String& id, Maker maker)
{
    if (id.empty() || !maker || AudioFilterDescriptorManager::GetInstance().FindDescriptor(id))
        return false;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // The first maker for an ID stays: emplace leaves an existing entry alone, and the call then
    // returns false.
    return impl_->registered.emplace(id, std::move(maker)).second;
}

boost::intrusive_ptr<AudioFilter> AudioFilterFactory::CreateAudioFilter(const zvcore::UTF16String& id) const
{
    if (const AudioFilterDescriptor* d = AudioFilterDescriptorManager::GetInstance().FindDescriptor(id)) {
        // The descriptor's own ID picks the class, not the string passed in, so the branch taken
        // agrees with the descriptor handed to the constructor.
        const zvcore::UTF16String& current = d->GetUniqueID();
        if (current == u"hv.Amplify")
            return new AmplifyFilter(*d);
        if (current == u"hv.AnalogDelay")
            return new AnalogDelayFilter(*d);
        if (current == u"hv.TrackEQ")
            return new TrackEqualizerFilter(*d);
        if (current == u"hv.Dynamics")
            return new DynamicsFilter(*d);
        if (current == u"hv.HardLimiter")
            return new HardLimiterFilter(*d);
        if (current == u"hv.HighPass")
            return new HighPassFilter(*d);
        if (current == u"hv.HumNotch")
            return new HumNotchFilter(*d);
        if (current == u"hv.DeEsser")
            return new DeEsserFilter(*d);
        if (current == u"hv.VocalEnhancer")
            return new VocalEnhancerFilter(*d);
        if (current == u"hv.NoiseGate")
            return new NoiseGateFilter(*d);
        if (current == u"hv.StereoWidth")
            return new StereoWidthFilter(*d);
        if (current == u"hv.Reverb")
            return new ReverbFilter(*d);
        // An effect that is described but has no branch above becomes a plain AudioFilter; the
        // registered makers are not tried for it.
        return new AudioFilter(*d);
    }
    Maker maker;
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        const auto it = impl_->registered.find(id);
        if (it == impl_->registered.end())
            return nullptr;
        maker = it->second;
    }
    // Made outside the lock: a maker may ask the factory for other effects.
    return maker();
}

std::vector<zvcore::UTF16String> AudioFilterFactory::GetRegisteredIDs() const
{
    // The IDs are copied under the lock, in the map's ascending order, so the caller can walk the
    // list while others register.
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<zvcore::UTF16String> ids;
    for (const auto& entry : impl_->registered)
        ids.push_back(entry.first);
    return ids;
}

} // namespace zvaudiofilterhost
