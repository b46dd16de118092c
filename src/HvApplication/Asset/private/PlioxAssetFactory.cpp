#include "Asset/PlioxAssetFactory.h"

namespace app {

// The media-import layer has no import plug-ins to open files with yet: no asset is made, which
// tells the caller that the file was not opened, and `error` keeps what the caller prepared.
void PlioxAssetFactory::Create(boost::intrusive_ptr<AssetSpecifier>, const AssetCreationParams&,
                               std::vector<boost::intrusive_ptr<Asset>>&, hbe::ExtendedErrorInfo&)
{
}

} // namespace app
