/*
 * Holds automatable parameters with their keyframes, and the list an effect's parameters are
 * reached through. Create looks the description up in a registry, so equal parameters share one
 * corrected, immutable description and normalizer, while keyframes belong to each parameter. An
 * automation write goes through WriteKeyframes, which saves the earlier keyframes once, and
 * DetachPreviousKeyframes hands that copy over. The list's accessors accept an index outside the
 * list.
 */
#include "hbe/AudioParam.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "hbe/AudioParams.h"

namespace hbe {

// ---- one parameter ---------------------------------------------------------------------------

namespace {

// Gives the map key an integer to order by; a NaN compared as a float would break the strict order
// the map needs.
uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Descriptions compare by their bits, so that a NaN or -0 finds its own entry.
using DescriptionKey = std::tuple<zvcore::UTF16String, uint32_t, uint32_t, uint32_t, int, bool, bool>;

DescriptionKey KeyOf(const AudioParam::Description& d)
{
    // An absent scale becomes -1, so the key can hold a plain int.
    return {d.name, Bits(d.minimum), Bits(d.maximum), Bits(d.defaultValue), d.scale ? int(*d.scale) : -1,
            d.automatable, d.exposed};
}

std::shared_ptr<const AudioParam::Shared> MakeShared(const AudioParam::Description& description)
{
    auto shared = std::make_shared<AudioParam::Shared>();
    auto& d = shared->description;
    d = description;
    // A reversed range collapses to its minimum: 10 to 5 becomes 10 to 10. A NaN maximum does the
    // same, and a NaN minimum gives 0 to 0.
    if (!(d.minimum <= d.maximum)) // also NaN
        d.maximum = d.minimum = std::isnan(d.minimum) ? 0.0f : d.minimum;
    // Comes after the range is put in order, as std::clamp requires; a default of 20 in 0 to 10
    // becomes 10.
    d.defaultValue = std::isnan(d.defaultValue) ? d.minimum : std::clamp(d.defaultValue, d.minimum, d.maximum);
    if (d.scale)
        shared->normalizer.emplace(d.minimum, d.maximum, *d.scale);
    return shared;
}

// The kinds of parameters there are: the components' and effects' own, a few hundred. Past the
// bound a description gets one of its own.
std::shared_ptr<const AudioParam::Shared> SharedOf(const AudioParam::Description& description)
{
    constexpr size_t kMaxShared = 4096;
    struct Registry {
        std::mutex mutex;
        std::map<DescriptionKey, std::shared_ptr<const AudioParam::Shared>> shared;
    };
    // Never destroyed: parameters made while the process ends still find it.
    static Registry& registry = *new Registry;
    // Built from the description as given, before MakeShared corrects it, so repeated requests
    // with the same odd values find their entry.
    DescriptionKey key = KeyOf(description);
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (const auto it = registry.shared.find(key); it != registry.shared.end())
        return it->second;
    auto made = MakeShared(description);
    if (registry.shared.size() < kMaxShared)
        registry.shared.emplace(std::move(key), made);
    return made;
}

float KeyframeDefault(const AudioParam::Shared& shared)
{
    // Keyframes of a parameter with a scale hold normalized values, so the default is converted
    // too; without a scale it stays plain.
    const float value = shared.description.defaultValue;
    return shared.normalizer ? shared.normalizer->Normalize(value) : value;
}

} // namespace

boost::intrusive_ptr<AudioParam> AudioParam::Create(const Description& description)
{
    return new AudioParam(SharedOf(description));
}

// keyframes_ is built from *shared_, so shared_ must be declared before it in the class.
AudioParam::AudioParam(std::shared_ptr<const Shared> shared)
    : shared_(std::move(shared)), keyframes_(KeyframeDefault(*shared_))
{
}

AudioParam::~AudioParam() = default;

float AudioParam::Clamp(float value) const
{
    const Description& d = shared_->description;
    // NaN is tested first because std::clamp would let it through.
    return std::isnan(value) ? d.defaultValue : std::clamp(value, d.minimum, d.maximum);
}

void AudioParam::WriteKeyframes(int64_t start, int64_t end, const hvc::KeyframeSet& written)
{
    if (safeDuringWrite_ || end < start)
        return;
    hvc::KeyframeSet now = keyframes_.GetKeyframes();
    // Only the first write since the last detach saves the set, so the copy is the state before
    // the whole run of writes.
    if (!beforeWrite_)
        beforeWrite_ = std::make_unique<hvc::KeyframeSet>(now);
    // The set orders by time only: keyframes at the times of [start, end] go, the written ones
    // in that range come in.
    now.erase(now.lower_bound({0.0f, start}), now.upper_bound({0.0f, end}));
    // For the range 100 to 200, keyframes at 50, 100, 150 and 250 with written ones at 120 and 300
    // become 50, 120 and 250.
    now.insert(written.lower_bound({0.0f, start}), written.upper_bound({0.0f, end}));
    keyframes_.SetKeyframes(now, true);
}

hvc::KeyframeSet AudioParam::DetachPreviousKeyframes()
{
    // With nothing written since the last call, the current set is the previous one. Otherwise the
    // copy is moved out and reset, so the next write saves anew.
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
    // Static because the name is returned by reference.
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
    // Automation that is switched on but has no keyframes does not count.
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
