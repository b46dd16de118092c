#include "zvaudiofilterhost/AudioFilter.h"

#include <algorithm>
#include <cmath>

#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"

namespace zvaudiofilterhost {

AudioFilter::AudioFilter(const AudioFilterDescriptor& descriptor) : descriptor_(descriptor)
{
    for (const AudioFilterParameter& p : descriptor_.GetParameters())
        values_[p.name] = p.defaultValue;
}

bool AudioFilter::SetParameter(const std::string& name, double value)
{
    for (const AudioFilterParameter& p : descriptor_.GetParameters()) {
        if (p.name != name)
            continue;
        values_[name] = std::isnan(value) ? p.defaultValue : std::clamp(value, p.minimum, p.maximum);
        return true;
    }
    return false;
}

bool AudioFilter::GetParameter(const std::string& name, double& value) const
{
    auto it = values_.find(name);
    if (it == values_.end())
        return false;
    value = it->second;
    return true;
}

void AudioFilter::GetFactoryDefaultPresets(PresetList& list) const
{
    for (const FactoryPreset& factory : descriptor_.GetFactoryPresets()) {
        boost::intrusive_ptr<PresetData> preset = list.AppendPreset(zvcore::UTF8to16(factory.name));
        if (!preset)
            continue;
        AudioFilter configured(descriptor_);
        for (const auto& [name, value] : factory.values)
            configured.SetParameter(name, value);
        configured.SaveSettings(*preset);
    }
}

void AudioFilter::SaveSettings(PresetData& preset) const
{
    // In the descriptor's order, so that saved presets list their values the same way every time.
    for (const AudioFilterParameter& p : descriptor_.GetParameters())
        preset.GetData().SetValue(p.name, values_.at(p.name));
}

void AudioFilter::LoadSettings(const PresetData& preset)
{
    for (const AudioFilterParameter& p : descriptor_.GetParameters()) {
        double value = 0.0;
        if (preset.GetData().GetValue(p.name, value))
            SetParameter(p.name, value);
    }
}

namespace utility {

boost::intrusive_ptr<AudioFilter> CreateAudioFilter(const zvcore::UTF16String& id)
{
    const AudioFilterDescriptor* descriptor = AudioFilterDescriptorManager::GetInstance().FindDescriptor(id);
    return descriptor ? new AudioFilter(*descriptor) : nullptr;
}

} // namespace utility

} // namespace zvaudiofilterhost
