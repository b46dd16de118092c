#include "Browse/TopLevelBrowseProvider.h"

namespace app {

TopLevelBrowseProvider::TopLevelBrowseProvider() = default;
TopLevelBrowseProvider::~TopLevelBrowseProvider() = default;

BaseBrowseProvider::Ptr TopLevelBrowseProvider::CreateProviderFromSpec(const zvcore::UTF16String&) { return {}; }

} // namespace app
