#pragma once
// The fade a crossfade partner takes to match a clip's fade, shared by the fade actions and the
// split of a clip.

#include "hbe/FadeParams.h"

namespace app {

/// A copy of `fade` facing the other way (`partnerIsFadeIn`): the same shape for a symmetric link,
/// else the constant-power opposite of the same curve family; the modifier follows the shape.
/// The times are the caller's.
hbe::FadeParams MakePartnerFade(const hbe::FadeParams& fade, bool partnerIsFadeIn);

/// The modifier that goes with the fade's shape and curve family.
float VerticalModifierFor(const hbe::FadeParams& fade);

} // namespace app
