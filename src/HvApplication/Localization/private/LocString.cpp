#include "Localization/LocString.h"

#include <cstring>

namespace app {

// Until a dictionary is loaded every key gives its own default text.
zvcore::UTF16String GetLocString(const char* key)
{
    if (!key)
        return {};
    std::string_view k(key);
    if (k.starts_with("($$$/")) {
        k.remove_prefix(1);
        if (k.ends_with(")"))
            k.remove_suffix(1);
    }
    const size_t eq = k.find('=');
    if (eq == std::string_view::npos)
        return zvcore::UTF8to16(k);
    return zvcore::UTF8to16(k.substr(eq + 1));
}

} // namespace app
