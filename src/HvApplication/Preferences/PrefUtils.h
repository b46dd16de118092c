#pragma once
// Preference utilities shared by several subsystems.

namespace app::PrefUtils {

/// Start-up: hands the stored preference for processing bypassed effects during playback to the
/// audio back end.
void InitializeProcessBypassedEffectsDuringPlayback();

} // namespace app::PrefUtils
