#include "tonewise/ConfigurationManager.h"

#include <map>
#include <mutex>

#include "Internal.h"

namespace tonewise {

namespace {

struct MigrationRegistry {
    std::mutex mutex;
    std::map<std::string, ConfigurationManager::PresetMigrationFunction> functions;
};

MigrationRegistry& Migrations()
{
    static MigrationRegistry registry;
    return registry;
}

} // namespace

namespace detail {
std::unique_ptr<ConfigurationManager>& ConfigurationManagerSlot()
{
    static std::unique_ptr<ConfigurationManager> manager;
    return manager;
}
} // namespace detail

ConfigurationManager* ConfigurationManager::Get() { return detail::ConfigurationManagerSlot().get(); }

ConfigurationManager::ConfigurationManager() = default;

ConfigurationManager::ConfigurationManager(AdjustmentsModeDescriptors descriptors)
    : descriptors_(std::make_shared<const AdjustmentsModeDescriptors>(std::move(descriptors)))
{
}

ConfigurationManager::ConfigurationManager(std::shared_ptr<const AdjustmentsModeDescriptors> descriptors)
    : descriptors_(descriptors ? std::move(descriptors) : std::make_shared<const AdjustmentsModeDescriptors>())
{
}

ConfigurationManager::~ConfigurationManager() = default;

const AdjustmentsModeDescriptors& ConfigurationManager::Descriptors() const
{
    return descriptors_ ? *descriptors_ : detail::DefaultModes();
}

bool ConfigurationManager::GetModelConfiguration(const std::string& mode, const std::string& model,
                                                 zvcore::proplist::PropList& out) const
{
    for (const AdjustmentsModeDescriptor& descriptor : Descriptors())
        if (descriptor.GetModeID() == mode)
            return descriptor.GetModelConfiguration(model, out);
    return false;
}

void ConfigurationManager::RegisterModelForPresetMigration(const std::string& model, PresetMigrationFunction function)
{
    MigrationRegistry& registry = Migrations();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.functions[model] = std::move(function);
}

bool ConfigurationManager::MigratePreset(const std::string& model, const zvcore::proplist::PropList& preset,
                                         const zvcore::proplist::PropList& configuration, std::vector<float>& values)
{
    PresetMigrationFunction function;
    {
        MigrationRegistry& registry = Migrations();
        std::lock_guard<std::mutex> lock(registry.mutex);
        const auto it = registry.functions.find(model);
        if (it == registry.functions.end() || !it->second)
            return false;
        function = it->second;
    }
    return function(preset, configuration, values);
}

} // namespace tonewise
