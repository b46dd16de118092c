/*
 * Turns the crossfade preferences, an on/off switch and an amount in milliseconds, into a length
 * in samples at the given rate; 0 means no crossfade.
 */
#include "CrossfadeLengths.h"

#include <cmath>

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"

namespace app::AudioSourceSequence {

namespace {

// The switch starts as on and the amount as the caller's default, before the settings are read
// over them.
int64_t Length(int sampleRate, const zvcore::UTF16String& switchKey, const zvcore::UTF16String& amountKey,
               double defaultAmount)
{
    auto& settings = ApplicationSettings::Get();
    bool on = true;
    double amount = defaultAmount;
    settings.GetValue<bool>(kSection_RootPrefsData, switchKey, on, ApplicationSettings::ApplicationSettingsFile);
    settings.GetValue<double>(kSection_RootPrefsData, amountKey, amount, ApplicationSettings::ApplicationSettingsFile);
    // A negative or unreadable amount in a damaged settings file means no crossfade.
    if (!on || !(amount > 0.0) || !std::isfinite(amount))
        return 0;
    // The cast drops the fraction: 5 ms at 44100 Hz is 220.5 samples and gives 220, while 2 ms at
    // 48000 Hz gives exactly 96.
    return int64_t(double(sampleRate) * amount / 1000.0);
}

} // namespace

int64_t GetEditCrossfadeLength(int sampleRate)
{
    return Length(sampleRate, kPref_Data_CrossfadeEdits, kPref_Data_CrossfadeEdits_Amount, 5.0);
}

int64_t GetDeleteCrossfadeLength(int sampleRate)
{
    return Length(sampleRate, kPref_Data_CrossfadeDeletesAndCuts, kPref_Data_CrossfadeDeletesAndCuts_Amount, 2.0);
}

} // namespace app::AudioSourceSequence
