#include "Document/private/ReplacementCharacter.h"

#include <optional>

#include "Startup/PreferenceKeys.h"

namespace app::filenames {

namespace {

// The text stored under "IllegalFilenameReplacementChar" in "Root.Prefs.Data" of the application
// settings, when there is one. The settings store holds no text values yet, so the key reads as
// absent and the default applies.
std::optional<zvcore::UTF16String> ReadReplacementText() { return std::nullopt; }

} // namespace

char16_t GetReplacementCharacter()
{
    zvcore::UTF16String text = ReadReplacementText().value_or(kPref_Data_IllegalFilenameReplacementChar);
    return text.empty() ? u'\0' : text[0];
}

} // namespace app::filenames
