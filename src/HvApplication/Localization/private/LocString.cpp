#include "Localization/LocString.h"

#include <cstring>
#include <string>

#include "Localization/ReplaceAllOccurrences.h"
#include "Localization/StringDictionaryInstance.h"
#include "hbe/AppConstants.h"

namespace app {

namespace {

// "($$$/key=text)" is looked up as "$$$/key=text"; other keys that begin with "(" stay as they are.
const char* StripKeyParentheses(const char* key, std::string& storage)
{
    if (key[0] != '(' || std::strncmp(key, "($$$/", 5) != 0)
        return key;
    const size_t length = std::strlen(key);
    if (key[length - 1] != ')')
        return key + 1;
    storage.assign(key + 1, length - 2);
    return storage.c_str();
}

} // namespace

// The look-up takes the localisation lock, once; the key's own text needs none.
zvcore::UTF16String GetLocString(const char* key)
{
    if (!key)
        return {};
    std::string storage;
    return GetStringDictionaryInstance().GetLocalizedString(StripKeyParentheses(key, storage));
}

zvcore::UTF16String GetLocStringWithAppName(const char* key)
{
    zvcore::UTF16String text = GetLocString(key);
    ReplaceAllOccurrences(text, u"@APPNAME", hbe::AppConstants::GetAppName());
    return text;
}

} // namespace app
