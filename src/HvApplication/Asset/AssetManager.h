#pragma once
// The program's assets opened from files, kept in one container. Main thread.

#include <utility>
#include <vector>

#include "Asset/AssetContainer.h"

namespace hbe {
class ExtendedErrorInfo;
}
namespace zvcore::filesupport {
class File;
}

namespace app {

class AssetManager : public AssetContainer {
public:
    using FileErrors = std::vector<std::pair<zvcore::filesupport::File, hbe::ExtendedErrorInfo>>;

    static AssetManager& Get();

    /// Opens each file through the asset factory, in order. A file already held is skipped
    /// without a word; a missing one, and one no asset came of, gets an entry in `failures` (the
    /// factory's error, or the general import failure when it wrote none). Every new asset is
    /// added with one AddAssets call at the end, so the assets-added signal fires once, and not
    /// at all when nothing was opened. The flag is not consulted.
    void OpenFiles(const std::vector<zvcore::filesupport::File>& files, bool unused, FileErrors& failures);

private:
    AssetManager();
    ~AssetManager() override;
};

} // namespace app
