#pragma once
// For the module's own tests: the current locale is set once per process, so a test that reads
// the preference files again has to forget it first.

namespace app::localization {

/// Empties the current locale; the next GetLocalePref reads the preference files again.
void ForgetCurrentLocale();

} // namespace app::localization
