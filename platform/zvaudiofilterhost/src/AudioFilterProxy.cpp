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

AudioFilterProxy::~AudioFilterProxy() = default;

bool AudioFilterProxy::IsProxy() const { return true; }
zvcore::UTF16String AudioFilterProxy::GetID() const { return id_; }
zvcore::UTF16String AudioFilterProxy::GetDisplayName() const { return displayName_; }
boost::intrusive_ptr<AudioFilter> AudioFilterProxy::Clone() const { return new AudioFilterProxy(*this); }

bool AudioFilterProxy::PrepareRealTime(int, int) { return true; }
bool AudioFilterProxy::ProcessRealTime(float* const*, int64_t count) { return count >= 0; }

boost::intrusive_ptr<AudioFilter> AudioFilterProxy::CreateAudioFilterFromZombieState() const
{
    boost::intrusive_ptr<AudioFilter> filter = AudioFilterFactory::GetInstance().CreateAudioFilter(id_);
    if (!filter)
        return nullptr;
    filter->LoadSettings(PresetData(parameters_));
    filter->SetPresetNameAndDirtyState(GetPresetName(), GetDirtyState());
    filter->SetChannelMap(GetChannelMap(kChannelMap_Input), kChannelMap_Input);
    filter->SetChannelMap(GetChannelMap(kChannelMap_Output), kChannelMap_Output);
    filter->SetCurrentDuration(GetCurrentDuration());
    filter->SetSelectionLeft(GetSelectionLeft());
    return filter;
}

} // namespace zvaudiofilterhost
