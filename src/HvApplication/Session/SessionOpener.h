#pragma once
// Opens multitrack session files as documents.

#include "Document/DocumentFactory.h"

namespace app::session {

class SessionOpener {
public:
    /// The document factory function of session files.
    static void CreateDocument(boost::intrusive_ptr<AssetSpecifier> specifier,
                               std::vector<boost::intrusive_ptr<Document>>& documents, hbe::ExtendedErrorInfo& error,
                               std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
                               const AssetCreationParams& params);
};

} // namespace app::session
