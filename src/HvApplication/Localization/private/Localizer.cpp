#include "Localization/Localizer.h"

#include "Localization/LocString.h"
#include "Localization/StringDictionaryInstance.h"

namespace app {

Localizer::Localizer() = default;

Localizer::~Localizer() = default;

zvcore::UTF16String Localizer::GetLocalizedString(const char* key) const { return GetLocString(key); }

// LoadLocalizedDictionary checks the path itself: an empty one or no file there loads nothing.
void Localizer::LoadDictionary(const zvcore::UTF16String& path) { LoadLocalizedDictionary(path); }

} // namespace app
