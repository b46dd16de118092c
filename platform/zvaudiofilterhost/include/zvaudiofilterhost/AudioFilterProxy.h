#pragma once
// What stays of an effect taken out of a rack while an undo history may bring it back: its whole
// state (identifier, parameters, preset name and dirty state, channel maps, duration and
// position) without the effect itself. It processes no audio: a renderer given one passes the
// audio through unchanged. CreateAudioFilterFromZombieState makes the effect again.
//
// A proxy also stands for an effect a session names that this machine does not have: it keeps
// the identifier, names, parameter values and settings chunk, so that saving writes them back.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/proplist/PropList.h"

namespace zvaudiofilterhost {

namespace detail {
/// Holds the descriptor a proxy of an absent effect makes for itself; shared by its clones.
struct ProxyDescriptorHolder {
    std::shared_ptr<const AudioFilterDescriptor> ownDescriptor;
};
} // namespace detail

class AudioFilterProxy : private detail::ProxyDescriptorHolder, public AudioFilter {
public:
    /// Takes the state of `filter`, which must not be null (a proxy's state for a proxy).
    explicit AudioFilterProxy(const AudioFilter& filter);
    /// Stands for the absent effect `id`: `parameterCount` parameters (values kept as given),
    /// `hasChunk` whether its settings come as a chunk, `kind` kept for the effects host.
    AudioFilterProxy(const zvcore::UTF16String& id, const zvcore::UTF16String& displayName, uint32_t parameterCount,
                     bool hasChunk, int kind);

    /// The name a parameter is shown by; empty for one not named or out of range.
    void SetParameterDisplayName(uint32_t index, const zvcore::UTF16String& name);
    zvcore::UTF16String GetParameterDisplayName(uint32_t index) const;
    bool HasChunk() const { return hasChunk_; }
    int GetKind() const { return kind_; }

    /// The saved state (parameters and chunk, unchanged) goes into the preset.
    void SaveSettings(PresetData& preset) const override;
    /// Takes the named values it knows and keeps the chunk byte for byte; true when the preset
    /// held a chunk or values it knows.
    bool LoadSettings(const PresetData& preset) override;
    /// The chunk last loaded; none until one was.
    std::optional<std::vector<std::uint8_t>> GetChunk() const;
    ~AudioFilterProxy() override;

    bool IsProxy() const override;
    const zvcore::UTF16String& GetID() const override;
    const zvcore::UTF16String& GetDisplayName() const override;
    boost::intrusive_ptr<AudioFilter> Clone() const override;

    /// Passes the audio through.
    bool PrepareRealTime(int sampleRate, int channelCount) override;
    bool ProcessRealTime(float* const* channels, int64_t count) override;

    /// A new effect made through the factory by the saved identifier, with the saved state; null
    /// when the factory no longer makes that effect.
    boost::intrusive_ptr<AudioFilter> CreateAudioFilterFromZombieState() const;

private:
    AudioFilterProxy(const AudioFilterProxy& other);

    zvcore::UTF16String id_;
    zvcore::UTF16String displayName_;
    mutable zvcore::proplist::PropList parameters_; // read through a PresetData view
    std::vector<zvcore::UTF16String> parameterNames_;
    bool hasChunk_ = false;
    int kind_ = 0;
    std::optional<std::vector<std::uint8_t>> chunk_;
};

} // namespace zvaudiofilterhost
