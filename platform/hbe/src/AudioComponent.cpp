/*
 * Keeps a component's bypass state, parameter values and change notices. Two stores run side by
 * side by index: the parameter objects hold ranges, automation and keyframes, while a plain vector
 * holds the current values. A changed value goes through one notifier, which tells the single
 * holder first and then whoever subscribed to that parameter. The automatch and thinning settings
 * belong to the process, not to a component.
 */
#include "hbe/AudioComponent.h"

#include <atomic>
#include <utility>

namespace hbe {

namespace {

// The multitrack preferences' defaults until the document hands them over.
std::atomic<float> gAutomatchTime{1.0f};
std::atomic<bool> gLinearPointThinning{true};
std::atomic<bool> gMinimumTimeIntervalThinning{true};
// In milliseconds, unlike the automatch time, which is in seconds.
std::atomic<unsigned> gMinimumTimeInterval{30};

} // namespace

AudioComponent::AudioComponent() : guid_(zvcore::utility::Guid::Create()) {}

AudioComponent::~AudioComponent() = default;

void AudioComponent::SetGuid(const zvcore::utility::Guid& guid) { guid_ = guid; }
const zvcore::UTF16String& AudioComponent::GetIdentifier() const
{
    static const zvcore::UTF16String none;
    return none;
}
const zvcore::UTF16String& AudioComponent::GetDisplayName() const { return GetIdentifier(); }
bool AudioComponent::GetBypass() const { return bypass_; }

int AudioComponent::GetLatency(int) const { return 0; }

void AudioComponent::SetBypass(bool bypass)
{
    // Setting the state it already has sends no notice, so a holder may write the value back from
    // within its notice without starting a loop.
    if (bypass == bypass_)
        return;
    bypass_ = bypass;
    NotifyHolder(kBypassChange);
}

// There is one holder at a time: a new one replaces the last without telling it.
void AudioComponent::SetChangeNotice(const void* holder, std::function<void(int)> notice)
{
    holder_ = holder;
    notice_ = std::move(notice);
}

void AudioComponent::ReleaseChangeNotice(const void* holder)
{
    // A former holder that lets go late must not cut off the one that took its place.
    if (holder != holder_)
        return;
    holder_ = nullptr;
    notice_ = {};
}

void AudioComponent::NotifyHolder(int change) const
{
    if (notice_)
        notice_(change);
    // Negative changes concern no parameter and stop at the holder; cast to unsigned they would
    // become huge indexes.
    if (change < 0)
        return;
    if (const auto it = parameterChanged_.find(unsigned(change)); it != parameterChanged_.end())
        it->second(unsigned(change), GetParam(change));
}

boost::signals2::connection AudioComponent::ConnectParameterChanged(unsigned index,
                                                                   const ParameterChangedSignal::slot_type& slot)
{
    // The signal is made on the first connection. The index is not checked against the parameters,
    // so connecting before they are set works too.
    return parameterChanged_[index].connect(slot);
}

void AudioComponent::SetParameters(std::vector<AudioParam::Description> descriptions)
{
    std::vector<boost::intrusive_ptr<AudioParam>> params;
    // Both stores are rebuilt together so that an index means the same parameter in each. No
    // notice is sent for the new defaults.
    values_.clear();
    for (const auto& d : descriptions) {
        params.push_back(AudioParam::Create(d));
        values_.push_back(params.back()->GetDefaultValue());
    }
    // Without descriptions the pointer stays null, which is why the other methods test it first.
    params_ = params.empty() ? nullptr : AudioParams::Create(std::move(params));
}

// Replaces the parameter objects but not the current values, so SetParam still refuses an index
// beyond the values set up earlier.
void AudioComponent::SetAudioParams(boost::intrusive_ptr<AudioParams> params) { params_ = std::move(params); }

// Copies everything but identity and listeners: the GUID, the holder and the subscribers stay this
// component's own. Bypass is written directly, without a notice, whereas the parameters go through
// SetParam and so are clamped and announced.
void AudioComponent::CopySettingsFrom(const AudioComponent& other)
{
    bypass_ = other.bypass_;
    selectionOnly_ = other.selectionOnly_;
    const unsigned n = params_ ? params_->GetNumParams() : 0;
    for (unsigned i = 0; i < n; ++i)
        SetParam(int(i), other.GetParam(int(i)));
    // Empty containers are asked for as well, so that a parameter without keyframes in the other
    // component clears the ones held here.
    SetKeyframes(other.GetKeyframes(true));
    if (!params_ || !other.params_)
        return;
    params_->SetAutomationMode(other.params_->GetAutomationMode(), other.params_->GetAutomationModeTime());
    for (unsigned i = 0; i < n; ++i)
        if (const auto theirs = other.params_->GetAudioParam(int(i)))
            if (const auto mine = params_->GetAudioParam(int(i))) {
                mine->SetSafeDuringWrite(theirs->IsSafeDuringWrite());
                mine->SetAutomationOn(theirs->IsAutomationOn());
            }
}

bool AudioComponent::SetParam(int index, float value)
{
    const auto param = params_ ? params_->GetAudioParam(index) : nullptr;
    // A negative index turns into a huge size_t and fails the same test as one that is too large.
    if (!param || size_t(index) >= values_.size())
        return false;
    const float clamped = param->Clamp(value);
    // The clamped value is what counts: with a range of 0 to 4 and a current value of 4, setting 9
    // changes nothing, sends no notice and still returns true.
    if (clamped == values_[size_t(index)])
        return true;
    values_[size_t(index)] = clamped;
    NotifyHolder(index);
    return true;
}

float AudioComponent::GetParam(int index) const
{
    // An unknown index reads as 0, which a caller cannot tell from a real value of 0.
    return index >= 0 && size_t(index) < values_.size() ? values_[size_t(index)] : 0.0f;
}

AudioComponent::KeyframeMap AudioComponent::GetKeyframes(bool includeEmpty) const
{
    KeyframeMap map;
    const unsigned n = params_ ? params_->GetNumParams() : 0;
    for (unsigned i = 0; i < n; ++i)
        if (const auto param = params_->GetAudioParam(int(i)))
            if (includeEmpty || !param->GetKeyframeContainer().IsEmpty())
                map.emplace(i, param->GetKeyframeContainer());
    return map;
}

// Parameters missing from the map keep their keyframes, and indexes this component lacks are
// passed over.
void AudioComponent::SetKeyframes(const KeyframeMap& keyframes)
{
    for (const auto& [index, container] : keyframes)
        if (const auto param = params_ && index <= unsigned(INT32_MAX) ? params_->GetAudioParam(int(index)) : nullptr)
            param->GetKeyframeContainer() = container;
}

void AudioComponent::StartLoadingSettings() { loading_ = true; }
void AudioComponent::FinishLoadingSettings(bool) { loading_ = false; }

void AudioComponent::SetAutomatchTime(float seconds) { gAutomatchTime = seconds; }
float AudioComponent::GetAutomatchTime() { return gAutomatchTime; }
void AudioComponent::SetLinearPointThinning(bool on) { gLinearPointThinning = on; }
bool AudioComponent::GetLinearPointThinning() { return gLinearPointThinning; }
void AudioComponent::SetMinimumTimeIntervalThinning(bool on) { gMinimumTimeIntervalThinning = on; }
bool AudioComponent::GetMinimumTimeIntervalThinning() { return gMinimumTimeIntervalThinning; }
void AudioComponent::SetMinimumTimeInterval(unsigned milliseconds) { gMinimumTimeInterval = milliseconds; }
unsigned AudioComponent::GetMinimumTimeInterval() { return gMinimumTimeInterval; }

} // namespace hbe
