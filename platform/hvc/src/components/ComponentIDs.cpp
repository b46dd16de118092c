/*
 * Defines the identifiers of the audio components and registers makers for seven of them with the
 * filter factory. Registration runs by itself when the library loads, through the initializer of
 * gRegistered, and RegisterComponents may also be called directly. The noise-reduction and
 * sound-removal components build their descriptors from these same constants, so the factory's key
 * and the component's own identifier cannot drift apart.
 */
#include "hvc/components/ComponentIDs.h"

#include <mutex>

#include "hvc/components/Denoise.h"
#include "hvc/components/DynamicNoiseRemoval.h"
#include "hvc/components/FrequencyBandSplitter.h"
#include "hvc/components/MusicRetarget.h"
#include "hvc/components/NoiseGenerator.h"
#include "hvc/components/Stretch.h"
#include "hvc/components/ToneGenerator.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"

namespace hvc::components {

const zvcore::UTF16String kAmplifyComponentID = u"hv.Amplify";
const zvcore::UTF16String kAutoPhaseCorrectionComponentID = u"hvc.AutoPhaseCorrection";
const zvcore::UTF16String kCenterChannelExtractComponentID = u"hvc.CenterChannelExtract";
const zvcore::UTF16String kChannelMixerComponentID = u"hvc.ChannelMixer";
const zvcore::UTF16String kChorusComponentID = u"hvc.Chorus";
const zvcore::UTF16String kDelayComponentID = u"hvc.Delay";
const zvcore::UTF16String kEchoComponentID = u"hvc.Echo";
const zvcore::UTF16String kFrequencyBandSplitterComponentID = u"hvc.FrequencyBandSplitter";
const zvcore::UTF16String kFullReverbComponentID = u"hvc.FullReverb";
const zvcore::UTF16String kGraphicPhaseShifterComponentID = u"hvc.GraphicPhaseShifter";
const zvcore::UTF16String kIntraClipComponentComponentID = u"hvc.IntraClipComponent";
const zvcore::UTF16String kMusicRetargetComponentID = u"hvc.MusicRetarget";
const zvcore::UTF16String kNoiseComponentID = u"hvc.Noise";
const zvcore::UTF16String kNoiseReductionComponentID = u"hvc.NoiseReduction";
const zvcore::UTF16String kPitchCorrectComponentID = u"hvc.PitchCorrect";
const zvcore::UTF16String kReverbComponentID = u"hvc.Reverb";
const zvcore::UTF16String kSoundRemovalComponentID = u"hvc.SoundRemoval";
const zvcore::UTF16String kSpeechComponentID = u"hvc.Speech";
const zvcore::UTF16String kStretchComponentID = u"hvc.Stretch";
const zvcore::UTF16String kTonesComponentID = u"hvc.Tones";

// Repeated calls do nothing, and one made while another thread is registering waits for it to
// finish. If an exception escapes, the flag stays unset and the next call starts again from the
// first registration.
void RegisterComponents()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& factory = zvaudiofilterhost::AudioFilterFactory::GetInstance();
        // The factory is given functions, not instances: each call of one makes a new component
        // with its own parameters.
        factory.RegisterAudioFilter(kStretchComponentID, [] { return new Stretch; });
        factory.RegisterAudioFilter(kTonesComponentID, [] { return new ToneGenerator; });
        // Identifiers and class names do not always match: hvc.Noise makes a generator, while
        // hvc.NoiseReduction makes a Denoise and hvc.SoundRemoval a DynamicNoiseRemoval.
        factory.RegisterAudioFilter(kNoiseComponentID, [] { return new NoiseGenerator; });
        factory.RegisterAudioFilter(kNoiseReductionComponentID, [] { return new Denoise; });
        factory.RegisterAudioFilter(kSoundRemovalComponentID, [] { return new DynamicNoiseRemoval; });
        factory.RegisterAudioFilter(kFrequencyBandSplitterComponentID, [] { return new FrequencyBandSplitter; });
        factory.RegisterAudioFilter(kMusicRetargetComponentID, [] { return new MusicRetarget; });
    });
}

namespace {
// When the library loads, after the identifiers above (they are defined first in this file).
[[maybe_unused]] const bool gRegistered = (RegisterComponents(), true);
} // namespace

} // namespace hvc::components
