/*
 * Looks the character up in the application settings on each call and keeps no copy.
 */
#include "Document/private/ReplacementCharacter.h"

#include "Constants/PreferenceKeys.h"
#include "Constants/PreferenceSections.h"
#include "Preferences/ApplicationSettings.h"

namespace app::filenames {

char16_t GetReplacementCharacter()
{
    zvcore::UTF16String text = kPref_Data_IllegalFilenameReplacementChar;
    ApplicationSettings::Get().GetValue(kSection_RootPrefsData, u"IllegalFilenameReplacementChar", text,
                                        ApplicationSettings::ApplicationSettingsFile);
    // Just the first UTF-16 unit counts: a text of "_x" gives '_'.
    return text.empty() ? u'\0' : text[0];
}

} // namespace app::filenames
