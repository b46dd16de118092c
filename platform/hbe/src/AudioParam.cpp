#include "hbe/AudioParam.h"

#include <algorithm>
#include <cmath>

#include "hbe/AudioParams.h"

namespace hbe {

// ---- one parameter ---------------------------------------------------------------------------

boost::intrusive_ptr<AudioParam> AudioParam::Create(const Description& description)
{
    return new AudioParam(description);
}

AudioParam::AudioParam(const Description& description) : description_(description)
{
    auto& d = description_;
    if (!(d.minimum <= d.maximum)) // also NaN
        d.maximum = d.minimum = std::isnan(d.minimum) ? 0.0f : d.minimum;
    d.defaultValue = std::isnan(d.defaultValue) ? d.minimum : std::clamp(d.defaultValue, d.minimum, d.maximum);
    if (d.scale)
        normalizer_.emplace(d.minimum, d.maximum, *d.scale);
    keyframes_.SetDefaultValue(normalizer_ ? normalizer_->Normalize(d.defaultValue) : d.defaultValue);
}

AudioParam::~AudioParam() = default;

float AudioParam::Clamp(float value) const
{
    return std::isnan(value) ? description_.defaultValue
                             : std::clamp(value, description_.minimum, description_.maximum);
}

void AudioParam::WriteKeyframes(int64_t start, int64_t end, const hvc::KeyframeSet& written)
{
    if (safeDuringWrite_ || end < start)
        return;
    hvc::KeyframeSet now = keyframes_.GetKeyframes();
    if (!beforeWrite_)
        beforeWrite_ = now;
    // The set orders by time only: keyframes at the times of [start, end] go, the written ones
    // in that range come in.
    now.erase(now.lower_bound({0.0f, start}), now.upper_bound({0.0f, end}));
    now.insert(written.lower_bound({0.0f, start}), written.upper_bound({0.0f, end}));
    keyframes_.SetKeyframes(now, true);
}

hvc::KeyframeSet AudioParam::DetachPreviousKeyframes()
{
    if (!beforeWrite_)
        return keyframes_.GetKeyframes();
    hvc::KeyframeSet before = std::move(*beforeWrite_);
    beforeWrite_.reset();
    return before;
}

// ---- the list --------------------------------------------------------------------------------

boost::intrusive_ptr<AudioParams> AudioParams::Create(std::vector<boost::intrusive_ptr<AudioParam>> params)
{
    return new AudioParams(std::move(params));
}

AudioParams::AudioParams(std::vector<boost::intrusive_ptr<AudioParam>> params) : params_(std::move(params)) {}

AudioParams::~AudioParams() = default;

boost::intrusive_ptr<AudioParam> AudioParams::GetAudioParam(int index) const
{
    return index >= 0 && size_t(index) < params_.size() ? params_[size_t(index)] : nullptr;
}

const zvcore::UTF16String& AudioParams::GetParameterName(int index) const
{
    static const zvcore::UTF16String kNone;
    const AudioParam* param = PeekAudioParam(index);
    return param ? param->GetName() : kNone;
}

std::shared_ptr<hvc::KeyframeContainer> AudioParams::GetKeyframeContainer(int index) const
{
    boost::intrusive_ptr<AudioParam> param = GetAudioParam(index);
    if (!param)
        return nullptr;
    hvc::KeyframeContainer* container = &param->GetKeyframeContainer();
    // The holder's reference keeps the parameter, and so its container, alive.
    return std::shared_ptr<hvc::KeyframeContainer>(container, [param](hvc::KeyframeContainer*) {});
}

void AudioParams::SetAutomation(int index, bool on)
{
    if (const auto param = GetAudioParam(index))
        param->SetAutomationOn(on);
}

bool AudioParams::IsAutomationOn(int index) const
{
    const auto param = GetAudioParam(index);
    return param && param->IsAutomationOn();
}

bool AudioParams::IsAnyParamAutomated() const
{
    for (const auto& param : params_)
        if (param && param->IsAutomationOn() && !param->GetKeyframeContainer().IsEmpty())
            return true;
    return false;
}

void AudioParams::SetAutomationMode(unsigned mode, int64_t time)
{
    mode_ = mode;
    modeTime_ = time;
}

} // namespace hbe
