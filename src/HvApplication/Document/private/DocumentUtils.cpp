#include "Document/DocumentUtils.h"

namespace app::DocumentUtils {

// No document kind can be made from assets yet: `documents` stays empty, which tells the caller
// that the file was not opened, and `error` keeps what the caller prepared.
void CheckOpenResult(boost::intrusive_ptr<AssetSpecifier>, std::vector<boost::intrusive_ptr<Document>>&,
                     hbe::ExtendedErrorInfo&, std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*,
                     const AssetCreationParams&)
{
}

} // namespace app::DocumentUtils
