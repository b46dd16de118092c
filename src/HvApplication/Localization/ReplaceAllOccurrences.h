#pragma once
// Replacing every occurrence of one text in another: placeholders in localised texts, the
// separators in the names the media-import factory makes.

#include "zvcore/UTF16String.h"

namespace app {

/// Replaces every occurrence of `pattern` in `text` by `replacement`, left to right. The search
/// resumes after each inserted replacement, so a replacement that holds the pattern is not replaced
/// again. An empty pattern changes nothing.
void ReplaceAllOccurrences(zvcore::UTF16String& text, const zvcore::UTF16String& pattern,
                           const zvcore::UTF16String& replacement);

} // namespace app
