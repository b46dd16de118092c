#pragma once
// Makes the back end's own components (output stage, fader, mute, clip gain) from the identifier
// they report (AudioComponent::GetIdentifier), as a session names them. Effects are made through
// the rack (AudioHvCompRack::CreateSlotInfo), not here. Main thread.

#include <boost/intrusive_ptr.hpp>

#include "hbe/AudioFormat.h"
#include "zvcore/UTF16String.h"

namespace hbe {

class AudioComponent;

class AudioCompFactory {
public:
    static AudioCompFactory& GetInstance();

    /// A new component of that identifier in `format` (the format matters to the output stage
    /// only); null for an identifier this factory does not make.
    boost::intrusive_ptr<AudioComponent> CreateAudioComp(const zvcore::UTF16String& identifier,
                                                         const AudioFormat& format) const;

private:
    AudioCompFactory() = default;
};

} // namespace hbe
