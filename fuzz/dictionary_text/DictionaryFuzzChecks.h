#pragma once
// What both dictionary fuzz targets check after a load.

#include <cstddef>
#include <cstdint>

namespace dorvix_private {
class DictionaryImpl;
}

namespace fuzzcheck {

/// Loads the bytes into fresh dictionaries from memory and from a stream (conversion errors of
/// text are the load's documented exception), then checks each with CheckSurvivesBinaryForm.
void LoadAndCheck(const uint8_t* data, size_t size);

/// Touches every look-up of the dictionary, writes it in both forms and, when the binary form was
/// written, reads it back: the copy must give the same texts by number and by key, else abort.
void CheckSurvivesBinaryForm(const dorvix_private::DictionaryImpl& dictionary);

} // namespace fuzzcheck
