#include "Localization/ReplaceAllOccurrences.h"

namespace app {

void ReplaceAllOccurrences(zvcore::UTF16String& text, const zvcore::UTF16String& pattern,
                           const zvcore::UTF16String& replacement)
{
    // An empty pattern is found everywhere, also right after each replacement: it would never end.
    if (pattern.empty())
        return;
    for (size_t at = text.find(pattern); at != zvcore::UTF16String::npos;
         at = text.find(pattern, at + replacement.size()))
        text.replace(at, pattern.size(), replacement);
}

} // namespace app
