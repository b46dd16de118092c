#pragma once
// The gain of a clip: the component in its gain slot. Parameter 0 is the clip's volume envelope
// (its keyframes are normalised: 0 silent, 0.25 unity, 1 +12 dB), parameter 1 its pan.

#include "hbe/AudioComponent.h"

namespace hbe {

class AudioGainComp : public AudioComponent {
public:
    static constexpr char16_t kIdentifier[] = u"hbe.ClipGain";
    enum Parameter {
        /// "Volume": a linear gain, 0 (silent) to 4 (+12 dB), 1 at first.
        kVolume = 0,
        /// "Pan": -100 (left) to 100 (right), 0 at first.
        kPan = 1,
    };

    static boost::intrusive_ptr<AudioGainComp> Create();
    boost::intrusive_ptr<AudioGainComp> Clone() const;

    const zvcore::UTF16String& GetIdentifier() const override;
    const zvcore::UTF16String& GetDisplayName() const override;

private:
    AudioGainComp();
};

} // namespace hbe
