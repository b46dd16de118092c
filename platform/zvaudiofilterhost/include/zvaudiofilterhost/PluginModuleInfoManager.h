#pragma once
// The plug-in technologies the host supports, each made once for the process. Safe on any thread.

#include <memory>

#include "zvaudiofilterhost/PluginTechnology.h"

namespace zvaudiofilterhost {

class PluginModuleInfoManager {
public:
    static PluginModuleInfoManager& GetInstance();

    /// The technology of that type; null for a type the host does not support.
    std::shared_ptr<PluginTechnology> GetPluginTechnology(TechnologyType type) const;

    PluginModuleInfoManager(const PluginModuleInfoManager&) = delete;
    PluginModuleInfoManager& operator=(const PluginModuleInfoManager&) = delete;

private:
    PluginModuleInfoManager();
    std::shared_ptr<PluginTechnology> vst_;
};

} // namespace zvaudiofilterhost
