#pragma once
// What stays of an effect taken out of a rack while an undo history may bring it back: its whole
// state (identifier, parameters, preset name and dirty state, channel maps, duration and
// position) without the effect itself. It processes no audio: a renderer given one passes the
// audio through unchanged. CreateAudioFilterFromZombieState makes the effect again.

#include "zvaudiofilterhost/AudioFilter.h"
#include "zvcore/proplist/PropList.h"

namespace zvaudiofilterhost {

class AudioFilterProxy : public AudioFilter {
public:
    /// Takes the state of `filter`, which must not be null (a proxy's state for a proxy).
    explicit AudioFilterProxy(const AudioFilter& filter);
    ~AudioFilterProxy() override;

    bool IsProxy() const override;
    zvcore::UTF16String GetID() const override;
    zvcore::UTF16String GetDisplayName() const override;
    boost::intrusive_ptr<AudioFilter> Clone() const override;

    /// Passes the audio through.
    bool PrepareRealTime(int sampleRate, int channelCount) override;
    bool ProcessRealTime(float* const* channels, int64_t count) override;

    /// A new effect made through the factory by the saved identifier, with the saved state; null
    /// when the factory no longer makes that effect.
    boost::intrusive_ptr<AudioFilter> CreateAudioFilterFromZombieState() const;

private:
    zvcore::UTF16String id_;
    zvcore::UTF16String displayName_;
    mutable zvcore::proplist::PropList parameters_; // read through a PresetData view
};

} // namespace zvaudiofilterhost
