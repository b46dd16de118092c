/*
 * Opens files as assets: each path not yet in the container goes through the factory, and the
 * assets it yields are added on the main thread, while files that yield none are reported back
 * with an error.
 */
#include "Asset/AssetManager.h"

#include "Asset/Asset.h"
#include "Asset/AssetCreationParams.h"
#include "Asset/AssetFactory.h"
#include "Asset/AssetSpecifier.h"
#include "Localization/LocString.h"
#include "hbe/ExtendedErrorInfo.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/threads/Threads.h"

namespace app {

AssetManager::AssetManager() = default;
AssetManager::~AssetManager() = default;

AssetManager& AssetManager::Get()
{
    static AssetManager manager;
    return manager;
}

void AssetManager::OpenFiles(const std::vector<zvcore::filesupport::File>& files, bool, FileErrors& failures)
{
    if (!HV_ASSERT_MAIN_THREAD())
        return;
    AssetList opened;
    for (const zvcore::filesupport::File& file : files) {
        const zvcore::UTF16String path = file.FullPath();
        // A file already open is skipped and not counted as a failure.
        if (FindAsset(path))
            continue;
        if (!file.Exists()) {
            failures.emplace_back(file, hbe::ExtendedErrorInfo(
                                            0, GetLocString("$$$/app/AssetManager/CantFindFile=Could not find the file.")));
            continue;
        }
        const boost::intrusive_ptr<AssetSpecifier> specifier(new AssetSpecifier(path));
        // Preset, so a file for which no factory is registered, or whose factory sets no error,
        // still comes back with a message.
        hbe::ExtendedErrorInfo errors(0, GetLocString("$$$/app/AssetManager/GeneralImportFailure=General import failure."));
        const AssetCreationParams params;
        AssetList assets;
        AssetFactory::Get().CreateAsset(specifier, params, assets, errors);
        if (assets.empty())
            failures.emplace_back(file, errors);
        else
            opened.insert(opened.end(), assets.begin(), assets.end());
    }
    // One call for the whole batch, so listeners hear of it once.
    if (!opened.empty())
        AddAssets(opened);
}

} // namespace app
