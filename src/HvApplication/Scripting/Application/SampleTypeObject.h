#pragma once
// The script class "SampleType": a small value around one audio format (sample rate, sample type,
// channel layout) that scripts read and change by rate, bit depth and layout preset name. The wave
// document's createSampleType makes one from the document's format; export takes one back as the
// format to write. A SampleType a script constructs itself stays uninitialised: it reads 0, 0 and
// "" and refuses every change. The object raises no script error of its own: a refused value is
// the setter's false, with nothing changed.
//
// Bit depths and sample types: 8, 16, 24 and 32 stand for the 8-, 16- and 24-bit integer and the
// 32-bit float types; any other sample type reads as depth 0. Layout presets: "mono", "stereo" and
// "5.1" (the broadcast order); a layout of another shape reads "custom", which cannot be set.
//
// Scripting thread (no main-thread item); no lock.

#include <cstdint>
#include <map>

#include "hbe/AudioFormat.h"
#include "zvcore/UTF16String.h"
#include "zvmediatypes/AudioChannelLayout.h"
#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class SampleTypeObject : public zvscripting::ScriptObject {
public:
    SampleTypeObject();
    SampleTypeObject(const SampleTypeObject& other);
    ~SampleTypeObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Takes the format's rate, sample type and layout, and marks the object initialised (for
    /// good). The stored layout name stays as it was.
    void Initialize(const hbe::AudioFormat& format);
    /// False for an object a script constructed and nothing initialised (its format has rate 0).
    bool IsInitialized() const { return initialized_; }
    /// The held format, initialised or not.
    void GetAudioFormat(hbe::AudioFormat& format) const;

    /// True for another SampleType whose format is equal (rate, sample type, layout). The stored
    /// layout names are not compared: reading a layout's name does not change what it stands for.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

private:
    /// 0 while uninitialised.
    int32_t GetSampleRate() const;
    /// False, nothing changed, while uninitialised or outside 1 to 10,000,000.
    bool SetSampleRate(int32_t rate);
    /// 0 while uninitialised or for a sample type outside the table.
    uint32_t GetBitDepth() const;
    /// False, nothing changed, while uninitialised or for a depth other than 8, 16, 24, 32.
    bool SetBitDepth(uint32_t depth);
    /// "" while uninitialised; else the name last set, or on the first read the preset the layout
    /// equals ("custom" for none), kept from then on.
    const zvcore::UTF16String& GetChannelConfigName() const;
    /// False, nothing changed, while uninitialised or for a name that is no preset (exact case).
    bool SetChannelConfigName(const zvcore::UTF16String& name);

    bool initialized_ = false;
    hbe::AudioFormat format_;
    mutable zvcore::UTF16String layoutName_;
    std::map<zvcore::UTF16String, zvmediatypes::AudioChannelLayout> presets_;
};

} // namespace hsc::dom
