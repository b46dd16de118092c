#include "CD/CDDocumentFactory.h"

#include "Asset/AssetSpecifier.h"
#include "Document/Document.h"

namespace app {

// CD layout files cannot be read yet: `documents` comes back empty, which tells the caller that the
// file was not opened, and `error` keeps what the caller prepared.
void CDDocumentFactory::CreateDocument(boost::intrusive_ptr<AssetSpecifier>, std::vector<boost::intrusive_ptr<Document>>& documents,
                                       hbe::ExtendedErrorInfo&,
                                       std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>*,
                                       const AssetCreationParams&)
{
    documents.clear();
}

} // namespace app
