#pragma once
// The mute of a track or a clip as a component, so that it can be automated: parameter 0,
// "Mute", is 1 while muted, 0 else. The owner keeps its mute state here and hears of changes
// through the handler it sets.

#include <functional>

#include "hbe/AudioComponent.h"

namespace hbe {

class AudioMuteComp : public AudioComponent {
public:
    static constexpr char16_t kIdentifier[] = u"hbe.Mute";

    static boost::intrusive_ptr<AudioMuteComp> Create();
    /// Its settings and automation in a component of its own, without the handler.
    boost::intrusive_ptr<AudioMuteComp> Clone() const;

    bool IsMuted() const { return GetParam(0) >= 0.5f; }
    /// As SetParam(0, 1 or 0).
    void SetMuted(bool muted) { SetParam(0, muted ? 1.0f : 0.0f); }
    /// Called with the new state after the state changed (however it was set); empty for none.
    void SetChangeHandler(std::function<void(bool)> handler) { handler_ = std::move(handler); }

    bool SetParam(int index, float value) override;
    const zvcore::UTF16String& GetIdentifier() const override;
    const zvcore::UTF16String& GetDisplayName() const override;

private:
    AudioMuteComp();
    std::function<void(bool)> handler_;
};

} // namespace hbe
