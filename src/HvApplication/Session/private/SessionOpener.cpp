#include "Session/SessionOpener.h"

namespace app::session {

// Session files cannot be read yet: `documents` stays empty, which tells the caller that the file
// was not opened, and `error` keeps what the caller prepared.
void SessionOpener::CreateDocument(boost::intrusive_ptr<AssetSpecifier>, std::vector<boost::intrusive_ptr<Document>>&,
                                   hbe::ExtendedErrorInfo&,
                                   std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*,
                                   const AssetCreationParams&)
{
}

} // namespace app::session
