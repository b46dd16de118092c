// Where each panel effect goes in a clip's rack, registered with the model library when the module
// loads: repairs first, then dynamics and tone, the stereo image, the reverb, and the limiter last.
// The gaps leave room between the groups.

#include "tonewise/EffectOrderRegistry.h"
#include "tonewise/SectionConfigs.h"
#include "zvaudiofilters/BuiltInFilterIDs.h"
#include "TonewiseRegistrations.h"

namespace app::Tonewise {

extern const bool kEffectOrderRegistered = [] {
    using tonewise::EffectOrderRegistry;
    EffectOrderRegistry::RegisterEffect(tonewise::SectionRestorationConfig::GetReduceNoiseComponentID(), 20);
    EffectOrderRegistry::RegisterEffect(tonewise::SectionRestorationConfig::GetReduceRumbleComponentID(), 21);
    EffectOrderRegistry::RegisterEffect(tonewise::SectionRestorationConfig::GetReduceHumComponentID(), 22);
    EffectOrderRegistry::RegisterEffect(tonewise::SectionClarityConfig::GetDynamicsComponentID(), 40);
    EffectOrderRegistry::RegisterEffect(tonewise::SectionClarityConfig::GetEQComponentID(), 41);
    EffectOrderRegistry::RegisterEffect(tonewise::SectionRestorationConfig::GetReduceSibilanceComponentID(), 42);
    EffectOrderRegistry::RegisterEffect(tonewise::SectionClarityConfig::GetVocalEnhanceComponentID(), 43);
    EffectOrderRegistry::RegisterEffect(tonewise::SectionStereoWidthConfig::GetStereoWidthComponentID(), 60);
    EffectOrderRegistry::RegisterEffect(tonewise::SectionSoundEffectsConfig::GetReverbComponentID(), 80);
    EffectOrderRegistry::RegisterEffect(zvaudiofilters::kHardLimiterID, 100);
    return true;
}();

} // namespace app::Tonewise
