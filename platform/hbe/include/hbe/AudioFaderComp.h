#pragma once
// The fader of an audio track: its level and its pan, both automatable.

#include "hbe/AudioComponent.h"

namespace hbe {

class AudioFaderComp : public AudioComponent {
public:
    static constexpr char16_t kIdentifier[] = u"hbe.Fader";
    enum Parameter {
        /// "Volume": a linear gain, 0 (silent) to 4 (+12 dB), 1 at first.
        kVolume = 0,
        /// "Pan": -100 (left) to 100 (right), 0 at first.
        kPan = 1,
    };

    static boost::intrusive_ptr<AudioFaderComp> Create();
    /// Its settings and automation in a component of its own.
    boost::intrusive_ptr<AudioFaderComp> Clone() const;

    const zvcore::UTF16String& GetIdentifier() const override;
    const zvcore::UTF16String& GetDisplayName() const override;

private:
    AudioFaderComp();
};

} // namespace hbe
