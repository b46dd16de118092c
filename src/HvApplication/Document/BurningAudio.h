#pragma once
// The program-wide count of audio burns in progress (a conversion to the disc format or the
// copies of a burn), which documents and batch work ask before they touch a drive. Main thread;
// the count starts at zero.

namespace app::DocumentUtils {

void StartBurningAudio();
/// Matches one StartBurningAudio.
void EndBurningAudio();
/// While some StartBurningAudio is not matched yet.
bool IsBurningAudio();

} // namespace app::DocumentUtils
