#pragma once
// Opens CD layout files (".hvcd") as documents.

#include "Document/DocumentFactory.h"

namespace app {

class CDDocumentFactory {
public:
    /// The document factory function of CD layout files, registered under ".hvcd".
    static void CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                               std::vector<boost::intrusive_ptr<Document>>& documents, hbe::ExtendedErrorInfo& error,
                               std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
                               const AssetCreationParams& params);
};

} // namespace app
