#pragma once
// The effects rack of a sequence: a named chain of effect slots rendered over its audio. So far
// the rack holds no effect: it has its name, its switches (bypass, processing the selection only),
// the effects host it hands its effects, and its settings as a preset; slots come later. Settings
// that describe effects are refused, never half taken.
//
// Main thread, like the sequence that owns it; the favorite-edit switch is process-wide.

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvcore/utility/RefCountedObject.h"

namespace zvaudiofilterhost {
class IAudioFilterHost;
class PresetData;
} // namespace zvaudiofilterhost

namespace hbe {

class AudioHvCompRack : public zvcore::utility::RefCountedObject {
public:
    static boost::intrusive_ptr<AudioHvCompRack> Create(const zvcore::UTF16String& name = {});
    /// A rack of its own with the same name, switches and host.
    boost::intrusive_ptr<AudioHvCompRack> Clone() const;

    const zvcore::UTF16String& GetName() const { return name_; }
    void SetName(const zvcore::UTF16String& name) { name_ = name; }

    /// The document the rack's effects ask about time and the transport; not owned (null: none).
    void SetAudioFilterHost(zvaudiofilterhost::IAudioFilterHost* host) { host_ = host; }
    zvaudiofilterhost::IAudioFilterHost* GetAudioFilterHost() const { return host_; }

    // --- contents: no slot holds an effect yet
    bool HasSlotEffects() const { return false; }
    bool Empty() const { return true; }

    // --- switches
    bool GetBypass() const { return bypass_; }
    void SetBypass(bool bypass) { bypass_ = bypass; }
    /// Whether the rack processes only the time selection (else the whole file).
    bool GetProcessingSelectionOnly() const { return selectionOnly_; }
    void SetProcessingSelectionOnly(bool selectionOnly) { selectionOnly_ = selectionOnly; }

    // --- settings
    /// Writes the rack's settings into the preset (its name, switches and slots).
    void SaveSettings(zvaudiofilterhost::PresetData& preset) const;
    /// Takes settings SaveSettings wrote. False, changing nothing, for settings of another layout
    /// or version, and for settings naming effects, which this rack cannot hold.
    bool LoadSettings(const zvaudiofilterhost::PresetData& preset);

    /// The process-wide favorite edit mode (a favorite's rack is being edited).
    static bool GetIsFavoriteEditMode();
    static void SetIsFavoriteEditMode(bool on);

    ~AudioHvCompRack() override;

private:
    explicit AudioHvCompRack(const zvcore::UTF16String& name) : name_(name) {}

    zvcore::UTF16String name_;
    zvaudiofilterhost::IAudioFilterHost* host_ = nullptr;
    bool bypass_ = false;
    bool selectionOnly_ = true;
};

} // namespace hbe
