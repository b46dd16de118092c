/*
 * Keeps one shared registry with a single VST technology object, whose mutex-guarded folder list
 * callers extend and read back as a copy.
 */
#include "zvaudiofilterhost/PluginModuleInfoManager.h"

#include <algorithm>

namespace zvaudiofilterhost {

void PluginTechnology::AddPluginDirectories(const std::vector<zvcore::UTF16String>& folders)
{
    std::lock_guard guard(mutex_);
    for (const zvcore::UTF16String& folder : folders) {
        // Searches the growing list, so a folder repeated within one call is also added once.
        if (!folder.empty() && std::find(folders_.begin(), folders_.end(), folder) == folders_.end())
            folders_.push_back(folder);
    }
}

std::vector<zvcore::UTF16String> PluginTechnology::GetPluginDirectories() const
{
    std::lock_guard guard(mutex_);
    // The copy is made before the guard unlocks.
    return folders_;
}

PluginModuleInfoManager& PluginModuleInfoManager::GetInstance()
{
    static PluginModuleInfoManager instance;
    return instance;
}

PluginModuleInfoManager::PluginModuleInfoManager()
    : vst_(std::make_shared<PluginTechnology>(kTechnologyType_VST))
{
}

std::shared_ptr<PluginTechnology> PluginModuleInfoManager::GetPluginTechnology(TechnologyType type) const
{
    // Null for other types, so check before use.
    return type == kTechnologyType_VST ? vst_ : nullptr;
}

} // namespace zvaudiofilterhost
