#pragma once
// Script objects of the media types: "AudioFormat" (a format's rate, bit depth, channel count and
// layout, read-only) and "AudioChannelLayout" (a layout's length and channel labels). Both register
// with the scripting library when the library loads. A layout can be made by a script from a
// preset name ("mono", "stereo", "5.1"), so scripts can hand a layout to the calls that take one;
// a format is made by the code that has one (Initialize) and stays as it was made.

#include <vector>

#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvmediatypes/AudioFormat.h"
#include "zvscripting/ScriptObject.h"

namespace zvmediatypes::scripting {

class AudioChannelLayoutObject : public zvscripting::ScriptObject {
public:
    AudioChannelLayoutObject();
    ~AudioChannelLayoutObject() override;

    static const char* GetClassname() { return "AudioChannelLayout"; }
    static const char* GetDescription();
    static void DefineObject();

    void Initialize(const AudioChannelLayout& layout) { layout_ = layout; }
    const AudioChannelLayout& GetAudioChannelLayout() const { return layout_; }

    /// Equal layouts, channel by channel.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

    /// The preset's layout: "mono", "stereo", "5.1" (the broadcast order), exact; false, `layout`
    /// untouched, for any other name.
    static bool LayoutFromPresetName(const zvcore::UTF16String& name, AudioChannelLayout& layout);

private:
    /// `new AudioChannelLayout(name)`: a new object of the preset; an unknown name raises type 2.
    zvscripting::ScriptObjectPtr Construct(const zvcore::UTF16String& presetName);
    int GetLength() const { return int(layout_.size()); }
    /// The channels' abbreviations ("L", "R", "C", "LFE", ...), in layout order.
    std::vector<zvcore::UTF16String> GetLabels() const;

    AudioChannelLayout layout_;
};

class AudioFormatObject : public zvscripting::ScriptObject {
public:
    AudioFormatObject();
    ~AudioFormatObject() override;

    static const char* GetClassname() { return "AudioFormat"; }
    static const char* GetDescription();
    static void DefineObject();

    void Initialize(const AudioFormat& format) { format_ = format; }
    const AudioFormat& GetAudioFormat() const { return format_; }

    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

private:
    int GetSampleRate() const { return format_.GetSampleRate(); }
    int GetBitDepth() const { return format_.GetSampleBits(); }
    int GetChannelCount() const { return format_.GetChannelCount(); }
    /// A new layout object on every read; null while the layout class is not registered.
    zvscripting::ScriptObjectPtr GetChannelLayout() const;

    AudioFormat format_;
};

} // namespace zvmediatypes::scripting
