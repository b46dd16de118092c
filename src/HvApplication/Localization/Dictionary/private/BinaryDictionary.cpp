// The binary form of dictionary files. Until its reader exists here, a binary file is refused
// with the load's failure (the loaded flag is cleared), never read as text.

#include <istream>

#include "Localization/Dictionary/private/DictionaryImpl.h"

namespace dorvix_private {

void DictionaryImpl::LoadBinaryFromStream(std::istream&) { ClearLoaded(); }

void DictionaryImpl::LoadBinaryFromMemory(const uint8_t*, size_t) { ClearLoaded(); }

} // namespace dorvix_private
