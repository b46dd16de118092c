/*
 * Exposes channel layouts and audio formats to scripts as two object classes. Each DefineObject
 * ties script names to member functions, all with the scripting thread's access flag. A script can
 * construct a layout from a preset name, while for a format only readable properties are defined
 * here. The two classes meet in the format's channelLayout property, whose getter hands the
 * format's layout to a newly made layout object.
 */
#include "zvmediatypes/scripting/AudioFormatObject.h"

#include "zvmediatypes/AudioChannelLabels.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

ZVSCRIPTING_REGISTER_CLASS(zvmediatypes::scripting::AudioChannelLayoutObject);
ZVSCRIPTING_REGISTER_CLASS(zvmediatypes::scripting::AudioFormatObject);

namespace zvmediatypes::scripting {

using zvscripting::kAccess_ScriptingThread;

AudioChannelLayoutObject::AudioChannelLayoutObject() : ScriptObject(GetClassname()) {}

AudioChannelLayoutObject::~AudioChannelLayoutObject() = default;

const char* AudioChannelLayoutObject::GetDescription() { return "The channels of audio, in their order."; }

void AudioChannelLayoutObject::DefineObject()
{
    using namespace zvscripting;
    using T = AudioChannelLayoutObject;
    definition::Items<T> items;
    items.Constructor("AudioChannelLayout", &T::Construct, kAccess_ScriptingThread,
                      "Construct the channel layout of a preset (mono or stereo or 5.1)",
                      ParameterType<zvcore::UTF16String>("presetName"));
    items.Property("length", &T::GetLength, kAccess_ScriptingThread, "Number of channels");
    items.Property("labels", &T::GetLabels, kAccess_ScriptingThread,
                   "Array of the channels' abbreviated labels, in channel order");
}

// Maps a preset name to its layout. For a name outside the three presets it returns false and
// leaves `layout` as it was, so the caller must check the result before using it.
bool AudioChannelLayoutObject::LayoutFromPresetName(const zvcore::UTF16String& name, AudioChannelLayout& layout)
{
    if (name == u"mono")
        layout = CreateMonoChannelLayout();
    else if (name == u"stereo")
        layout = CreateStereoChannelLayout();
    else if (name == u"5.1")
        layout = CreateBroadcast51ChannelLayout();
    else
        return false;
    return true;
}

zvscripting::ScriptObjectPtr AudioChannelLayoutObject::Construct(const zvcore::UTF16String& presetName)
{
    AudioChannelLayout layout;
    // The name is checked before the object is made, so an unknown preset such as "7.1" throws an
    // error naming the parameter and creates nothing.
    if (!LayoutFromPresetName(presetName, layout))
        throw zvscripting::ParameterErrorException("presetName", "mono, stereo or 5.1 is expected");
    boost::intrusive_ptr<AudioChannelLayoutObject> made = zvscripting::factory::CreateObject<AudioChannelLayoutObject>();
    // Creation may yield null; then there is nothing to initialize and the null pointer goes back
    // to the caller.
    if (made)
        made->Initialize(layout);
    return made;
}

std::vector<zvcore::UTF16String> AudioChannelLayoutObject::GetLabels() const
{
    std::vector<zvcore::UTF16String> labels;
    labels.reserve(layout_.size());
    // One label is added per entry of layout_, in the same order, so labels[i] belongs to channel
    // i and the array is as long as the layout.
    for (const AudioChannelDescription channel : layout_)
        labels.push_back(AudioChannelLabelAbbreviations(channel));
    return labels;
}

bool AudioChannelLayoutObject::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    // The cast gives null both for a null `other` and for an object of another class, so either
    // compares unequal. Otherwise the layouts decide, not the identity of the objects.
    const auto* layout = dynamic_cast<const AudioChannelLayoutObject*>(other.get());
    return layout && layout->layout_ == layout_;
}

AudioFormatObject::AudioFormatObject() : ScriptObject(GetClassname()) {}

AudioFormatObject::~AudioFormatObject() = default;

const char* AudioFormatObject::GetDescription()
{
    return "The format of audio: sample rate, bit depth and channel layout.";
}

void AudioFormatObject::DefineObject()
{
    using namespace zvscripting;
    using T = AudioFormatObject;
    definition::Items<T> items;
    items.Property("sampleRate", &T::GetSampleRate, kAccess_ScriptingThread, "Sample rate (Hz)");
    items.Property("bitDepth", &T::GetBitDepth, kAccess_ScriptingThread, "Bit depth (8 or 16 or 24 or 32, 0 if unknown)");
    items.Property("channelCount", &T::GetChannelCount, kAccess_ScriptingThread, "Number of channels");
    items.Property("channelLayout",
                   PropertyType_TransferOwnership<ScriptObjectPtr>(AudioChannelLayoutObject::GetClassname()),
                   &T::GetChannelLayout, kAccess_ScriptingThread, "The channel layout");
}

zvscripting::ScriptObjectPtr AudioFormatObject::GetChannelLayout() const
{
    // A new object is made on every call, which fits the ownership transfer declared for the
    // property: two reads give two separate objects.
    boost::intrusive_ptr<AudioChannelLayoutObject> layout = zvscripting::factory::CreateObject<AudioChannelLayoutObject>();
    if (layout)
        layout->Initialize(format_.GetChannelLayout());
    return layout;
}

bool AudioFormatObject::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    // Null or an object of another class is unequal here too; after that format_'s own comparison
    // decides.
    const auto* format = dynamic_cast<const AudioFormatObject*>(other.get());
    return format && format->format_ == format_;
}

} // namespace zvmediatypes::scripting
