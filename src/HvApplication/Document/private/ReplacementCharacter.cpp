#include "Document/private/ReplacementCharacter.h"

#include "Preferences/ApplicationSettings.h"
#include "Startup/PreferenceKeys.h"
#include "Startup/PreferenceSections.h"

namespace app::filenames {

char16_t GetReplacementCharacter()
{
    zvcore::UTF16String text = kPref_Data_IllegalFilenameReplacementChar;
    ApplicationSettings::Get().GetValue(kSection_RootPrefsData, u"IllegalFilenameReplacementChar", text,
                                        ApplicationSettings::ApplicationSettingsFile);
    return text.empty() ? u'\0' : text[0];
}

} // namespace app::filenames
