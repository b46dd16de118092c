/*
 * Holds an audio format for scripts, exposed as a sample rate, a bit depth and a channel layout
 * name. Initialize must run first: until then the property getters give 0 or an empty name and the
 * setters return false. Setters check their input and leave the format unchanged when they refuse
 * it. The layout name is worked out from the presets on first reading and then remembered.
 */
#include "Scripting/Application/SampleTypeObject.h"

#include "Scripting/Application/ScriptClassRegistration.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::SampleTypeObject);

namespace hsc::dom {

namespace {

// Both bounds are inclusive: 1 and 10000000 are accepted, 0 and 10000001 are refused.
constexpr int32_t kLowestRate = 1;
constexpr int32_t kHighestRate = 10000000;

// Reported for a layout that matches no preset. It is not a preset itself, so SetChannelConfigName
// refuses it.
const char16_t kCustomLayoutName[] = u"custom";

} // namespace

// The presets serve both directions: name to layout when setting, layout to name when reading.
SampleTypeObject::SampleTypeObject() : ScriptObject(GetClassname())
{
    presets_.emplace(u"mono", zvmediatypes::CreateMonoChannelLayout());
    presets_.emplace(u"stereo", zvmediatypes::CreateStereoChannelLayout());
    presets_.emplace(u"5.1", zvmediatypes::CreateBroadcast51ChannelLayout());
}

SampleTypeObject::SampleTypeObject(const SampleTypeObject& other) = default;

SampleTypeObject::~SampleTypeObject() = default;

const char* SampleTypeObject::GetClassname() { return "SampleType"; }

const char* SampleTypeObject::GetDescription()
{
    return "Describes sample rate, bit depth and channel configuration of a sample.";
}

// The class and its items carry the excluded flags, so a new property should take its flags from
// words as these do.
void SampleTypeObject::DefineObject()
{
    using namespace zvscripting;
    using T = SampleTypeObject;
    definition::Items<T> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    items.Constructor("SampleType", kItem_Excluded, "Construct a SampleType object");
    const unsigned int words = kAccess_ScriptingThread | kItem_Excluded;
    items.Property("rate", &T::GetSampleRate, &T::SetSampleRate, words, "Sample rate");
    items.Property("depth", &T::GetBitDepth, &T::SetBitDepth, words, "Bit depth (8 or 16 or 24 or 32)");
    items.Property("channelLayout", &T::GetChannelConfigName, &T::SetChannelConfigName, words,
                   "Channel layout configuration preset name (mono or stereo or 5.1)");
}

void SampleTypeObject::Initialize(const hbe::AudioFormat& format)
{
    format_.SetSampleRate(format.GetSampleRate());
    format_.SetSampleType(format.GetSampleType());
    format_.SetChannelLayout(format.GetChannelLayout());
    initialized_ = true;
}

void SampleTypeObject::GetAudioFormat(hbe::AudioFormat& format) const { format = format_; }

// A null pointer or an object of another class fails the cast and gives false. Only the formats
// are compared, not the remembered layout name.
bool SampleTypeObject::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    const auto* sampleType = dynamic_cast<const SampleTypeObject*>(other.get());
    return sampleType && sampleType->format_ == format_;
}

int32_t SampleTypeObject::GetSampleRate() const { return initialized_ ? format_.GetSampleRate() : 0; }

bool SampleTypeObject::SetSampleRate(int32_t rate)
{
    if (!initialized_ || rate < kLowestRate || rate > kHighestRate)
        return false;
    format_.SetSampleRate(rate);
    return true;
}

// The format's own table: 8, 16, 24, 32 for the sample types 10, 20, 30, 40, else 0.
uint32_t SampleTypeObject::GetBitDepth() const { return initialized_ ? uint32_t(format_.GetBitDepth()) : 0; }

// The depth must be 8, 16, 24 or 32. For 24, 24 / 8 * 10 gives sample type 30; 12 fails the
// remainder test, 0 the lower bound and 40 the upper one.
bool SampleTypeObject::SetBitDepth(uint32_t depth)
{
    if (!initialized_ || depth < 4 || depth > 32 || depth % 8 != 0)
        return false;
    // 8 -> 10, 16 -> 20, 24 -> 30, 32 -> 40.
    format_.SetSampleType(pliox::AudioSampleType(depth / 8 * 10));
    return true;
}

// An empty layoutName_ means the name has not been worked out yet, which is why a const getter
// fills it in.
const zvcore::UTF16String& SampleTypeObject::GetChannelConfigName() const
{
    if (!initialized_ || !layoutName_.empty())
        return layoutName_;
    // Stands unless the loop finds a preset with an equal layout.
    layoutName_ = kCustomLayoutName;
    for (const auto& [name, layout] : presets_)
        if (layout == format_.GetChannelLayout()) {
            layoutName_ = name;
            break;
        }
    return layoutName_;
}

bool SampleTypeObject::SetChannelConfigName(const zvcore::UTF16String& name)
{
    if (!initialized_)
        return false;
    const auto preset = presets_.find(name);
    if (preset == presets_.end())
        return false;
    // Name and layout change together, after the lookup has succeeded, so the getter's remembered
    // name agrees with the format.
    layoutName_ = name;
    format_.SetChannelLayout(preset->second);
    return true;
}

} // namespace hsc::dom
