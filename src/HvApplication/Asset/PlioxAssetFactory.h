#pragma once
// The asset factory of every media file: opens it through the media-import plug-in layer.

#include "Asset/AssetFactory.h"

namespace app {

class PlioxAssetFactory {
public:
    /// Fills `assets` with the wave and video assets the media-import layer yields for the file.
    /// The layer has no import plug-ins yet, so it yields none and `error` is left as it was.
    static void Create(boost::intrusive_ptr<AssetSpecifier> specifier, const AssetCreationParams& params,
                       std::vector<boost::intrusive_ptr<Asset>>& assets, hbe::ExtendedErrorInfo& error);
};

} // namespace app
