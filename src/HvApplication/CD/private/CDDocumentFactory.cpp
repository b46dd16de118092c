#include "CD/CDDocumentFactory.h"

namespace app {

// CD layout files cannot be read yet: `documents` stays empty, which tells the caller that the file
// was not opened, and `error` keeps what the caller prepared.
void CDDocumentFactory::CreateDocument(boost::intrusive_ptr<AssetSpecifier>, std::vector<boost::intrusive_ptr<Document>>&,
                                       hbe::ExtendedErrorInfo&,
                                       std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*)
{
}

} // namespace app
