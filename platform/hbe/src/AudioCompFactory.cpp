/*
 * Picks the component class whose identifier equals the one asked for and returns a new object of
 * it on each call, or null when none matches. The format matters to the output component alone.
 */
#include "hbe/AudioCompFactory.h"

#include "hbe/AudioFaderComp.h"
#include "hbe/AudioGainComp.h"
#include "hbe/AudioMuteComp.h"
#include "hbe/AudioOutputComp.h"

namespace hbe {

AudioCompFactory& AudioCompFactory::GetInstance()
{
    // Built on the first call; the language makes that safe when several threads arrive at once.
    static AudioCompFactory factory;
    return factory;
}

boost::intrusive_ptr<AudioComponent> AudioCompFactory::CreateAudioComp(const zvcore::UTF16String& identifier,
                                                                       const AudioFormat& format) const
{
    if (identifier == AudioOutputComp::kIdentifier)
        return AudioOutputComp::Create(format);
    if (identifier == AudioFaderComp::kIdentifier)
        return AudioFaderComp::Create();
    if (identifier == AudioMuteComp::kIdentifier)
        return AudioMuteComp::Create();
    if (identifier == AudioGainComp::kIdentifier)
        return AudioGainComp::Create();
    return nullptr;
}

} // namespace hbe
