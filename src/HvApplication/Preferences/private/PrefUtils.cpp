#include "Preferences/PrefUtils.h"

namespace app::PrefUtils {

void InitializeProcessBypassedEffectsDuringPlayback()
{
    // The back end has no switch for processing bypassed effects yet, so there is nothing to hand
    // the preference to; it keeps its stored value untouched.
}

} // namespace app::PrefUtils
