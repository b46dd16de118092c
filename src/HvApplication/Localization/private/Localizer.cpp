#include "Localization/Localizer.h"

#include "Localization/LocString.h"
#include "Localization/StringDictionaryInstance.h"
#include "zvcore/utility/FileUtils.h"

namespace app {

Localizer::Localizer() = default;

Localizer::~Localizer() = default;

zvcore::UTF16String Localizer::GetLocalizedString(const char* key) const { return GetLocString(key); }

void Localizer::LoadDictionary(const zvcore::UTF16String& path)
{
    if (!path.empty() && zvcore::utility::FileUtils::FileExists(path))
        LoadLocalizedDictionary(path);
}

} // namespace app
