/*
 * Stands in for an effect, keeping its identity, settings and opaque chunk while letting audio
 * pass unchanged. A proxy is built either from an existing filter, whose settings it records, or
 * from an ID, a name and a parameter count, for which it makes up a descriptor. Saving and loading
 * go through the AudioFilter base, with the chunk handled on top. When the factory can make the
 * effect again, the proxy creates it and hands over the recorded state.
 */
#include "zvaudiofilterhost/AudioFilterProxy.h"

#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvaudiofilterhost/PresetData.h"

namespace zvaudiofilterhost {

AudioFilterProxy::AudioFilterProxy(const AudioFilter& filter)
    : AudioFilter(filter), id_(filter.GetID()), displayName_(filter.GetDisplayName())
{
    // The parameters as the effect writes them, so a revived one loads them as from a preset.
    PresetData parameters(parameters_);
    filter.SaveSettings(parameters);
}

namespace {

std::shared_ptr<const AudioFilterDescriptor> AbsentEffectDescriptor(const zvcore::UTF16String& id,
                                                                    const zvcore::UTF16String& name, uint32_t count)
{
    // Values of an absent effect are kept as the session gave them: a range wide enough to clamp
    // nothing a session writes.
    std::vector<AudioFilterParameter> parameters;
    parameters.reserve(count);
    // The parameters get placeholder names by position: a count of 2 gives "Parameter0" and
    // "Parameter1", each with default 0.
    for (uint32_t i = 0; i < count; ++i)
        parameters.push_back({"Parameter" + std::to_string(i), -1.0e9, 1.0e9, 0.0, false});
    return std::make_shared<const AudioFilterDescriptor>(id, name, std::vector<zvcore::UTF16String>{},
                                                         std::move(parameters), std::vector<FactoryPreset>{});
}

} // namespace

AudioFilterProxy::AudioFilterProxy(const zvcore::UTF16String& id, const zvcore::UTF16String& displayName,
                                   uint32_t parameterCount, bool hasChunk, int kind)
    : detail::ProxyDescriptorHolder{AbsentEffectDescriptor(id, displayName, parameterCount)},
      AudioFilter(*ownDescriptor), id_(id), displayName_(displayName), parameterNames_(parameterCount),
      hasChunk_(hasChunk), kind_(kind)
{
}

AudioFilterProxy::AudioFilterProxy(const AudioFilterProxy& other)
    : detail::ProxyDescriptorHolder(other), AudioFilter(other), id_(other.id_), displayName_(other.displayName_),
      parameters_(other.parameters_), parameterNames_(other.parameterNames_), hasChunk_(other.hasChunk_),
      kind_(other.kind_), chunk_(other.chunk_)
{
}

AudioFilterProxy::~AudioFilterProxy() = default;

void AudioFilterProxy::SetParameterDisplayName(uint32_t index, const zvcore::UTF16String& name)
{
    // Names past the parameter count are dropped, and reading such an index gives an empty string.
    if (index < parameterNames_.size())
        parameterNames_[index] = name;
}

zvcore::UTF16String AudioFilterProxy::GetParameterDisplayName(uint32_t index) const
{
    return index < parameterNames_.size() ? parameterNames_[index] : zvcore::UTF16String();
}

void AudioFilterProxy::SaveSettings(PresetData& preset) const
{
    AudioFilter::SaveSettings(preset);
    if (chunk_)
        preset.SetChunkData(chunk_->data(), chunk_->size());
}

bool AudioFilterProxy::LoadSettings(const PresetData& preset)
{
    const bool values = AudioFilter::LoadSettings(preset);
    // Without a chunk in the preset, the one already held stays and the base's result decides.
    // With a chunk the load counts as successful even if the base returned false.
    if (!preset.HasChunkData())
        return values;
    chunk_ = preset.GetChunkData();
    return true;
}

std::optional<std::vector<std::uint8_t>> AudioFilterProxy::GetChunk() const { return chunk_; }

bool AudioFilterProxy::IsProxy() const { return true; }
const zvcore::UTF16String& AudioFilterProxy::GetID() const { return id_; }
const zvcore::UTF16String& AudioFilterProxy::GetDisplayName() const { return displayName_; }
boost::intrusive_ptr<AudioFilter> AudioFilterProxy::Clone() const { return new AudioFilterProxy(*this); }

bool AudioFilterProxy::PrepareRealTime(int, int) { return true; }
// The samples are left as they are, so an absent effect is a pass-through; only a negative count
// is refused.
bool AudioFilterProxy::ProcessRealTime(float* const*, int64_t count) { return count >= 0; }

boost::intrusive_ptr<AudioFilter> AudioFilterProxy::CreateAudioFilterFromZombieState() const
{
    boost::intrusive_ptr<AudioFilter> filter = AudioFilterFactory::GetInstance().CreateAudioFilter(id_);
    // The factory has neither a descriptor nor a maker for this ID, so the proxy has to stay in
    // place.
    if (!filter)
        return nullptr;
    filter->LoadSettings(PresetData(parameters_));
    // Set after LoadSettings, so the proxy's preset name and dirty state are what the new filter
    // ends up with, whatever loading does to them.
    filter->SetPresetNameAndDirtyState(GetPresetName(), GetDirtyState());
    filter->SetChannelMap(GetChannelMap(kChannelMap_Input), kChannelMap_Input);
    filter->SetChannelMap(GetChannelMap(kChannelMap_Output), kChannelMap_Output);
    filter->SetCurrentDuration(GetCurrentDuration());
    filter->SetSelectionLeft(GetSelectionLeft());
    return filter;
}

} // namespace zvaudiofilterhost
