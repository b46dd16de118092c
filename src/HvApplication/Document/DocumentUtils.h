#pragma once
// Document creation helpers.

#include "Document/DocumentFactory.h"

namespace app::DocumentUtils {

/// The general document factory function: creates the file's assets through the asset factory and
/// makes a waveform document for each wave asset and a video document for a video asset. No
/// document kind exists yet, so it makes none: the caller reports the file as not opened.
void CheckOpenResult(boost::intrusive_ptr<AssetSpecifier> specifier,
                     std::vector<boost::intrusive_ptr<Document>>& documents, hbe::ExtendedErrorInfo& error,
                     std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>* fileErrors,
                     const AssetCreationParams& params);

} // namespace app::DocumentUtils
