#include "Document/private/ReplacementCharacter.h"

#include <optional>

#include "Startup/PreferenceKeys.h"

namespace app::filenames {

namespace {

const zvcore::UTF16String kReplacementCharKey = u"IllegalFilenameReplacementChar";

// The stored text, when there is one. The settings store cannot hold text values yet, so the key
// always reads as absent and the default applies.
std::optional<zvcore::UTF16String> ReadReplacementText()
{
    (void)kReplacementCharKey;
    return std::nullopt;
}

} // namespace

char16_t GetReplacementCharacter()
{
    zvcore::UTF16String text = ReadReplacementText().value_or(kPref_Data_IllegalFilenameReplacementChar);
    return text.empty() ? u'\0' : text[0];
}

} // namespace app::filenames
