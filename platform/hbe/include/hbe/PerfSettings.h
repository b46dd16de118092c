#pragma once
// Performance switches of the back end, process-wide and safe to read on any thread.

namespace hbe::perf {

/// Whether effects that are bypassed still process audio during playback (so that un-bypassing
/// them is heard at once, at the cost of the processing time). Off until set.
bool GetShouldProcessEffectsWhenBypassed();
void SetShouldProcessEffectsWhenBypassed(bool process);

} // namespace hbe::perf
