/*
 * Looks up a model's configuration in a mode, hands out one preset handler per mode, and keeps a
 * process-wide table of functions that migrate old presets. Mode lookups walk the descriptor list
 * given at construction, or the default modes when the manager holds none. Handlers are made on
 * first request over the current presets cache and share a mutex with it, so replacing the cache
 * also drops them. The migration table belongs to no manager and has its own lock; a function must
 * be registered before MigratePreset can find it.
 */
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

// A function-local static is built on first use, so a model may register its migration from
// another file's static initialiser, whatever the order of initialisation.
MigrationRegistry& Migrations()
{
    static MigrationRegistry registry;
    return registry;
}

} // namespace

namespace detail {
// Returned by reference so that the owner can be filled or reset through it. Get() hands out a
// non-owning pointer, which is null while the slot is empty.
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

// A null list becomes an empty one, so this manager knows no modes at all instead of falling back
// to the defaults in Descriptors().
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

std::shared_ptr<PresetsCache> ConfigurationManager::GetPresetsCache() const
{
    std::lock_guard<std::mutex> lock(presetsMutex_);
    return presetsCache_;
}

void ConfigurationManager::SetPresetsCache(std::shared_ptr<PresetsCache> cache)
{
    std::lock_guard<std::mutex> lock(presetsMutex_);
    // A null argument installs a new cache, so the stored pointer is not null after this call.
    presetsCache_ = cache ? std::move(cache) : std::make_shared<PresetsCache>();
    // The old handlers were built over the previous cache. A caller that still holds one keeps it
    // alive, but later requests get a new handler.
    handlers_.clear();
}

std::shared_ptr<ConfigurationManager::ConfigPresetHandler>
ConfigurationManager::GetConfigPresetHandler(const std::string& mode) const
{
    // Unknown modes are turned away first, because handlers_[mode] below would insert an entry for
    // them.
    bool known = false;
    for (const AdjustmentsModeDescriptor& descriptor : Descriptors())
        known = known || descriptor.GetModeID() == mode;
    if (!known)
        return nullptr;
    // Fetched before the lock is taken here: GetPresetsCache() locks the same non-recursive mutex
    // and would deadlock inside it.
    const std::shared_ptr<PresetsCache> cache = GetPresetsCache();
    std::lock_guard<std::mutex> lock(presetsMutex_);
    std::shared_ptr<ConfigPresetHandler>& handler = handlers_[mode];
    // The first request finds the null slot that operator[] has just made. The filter captures the
    // mode by value because the handler outlives this call.
    if (!handler)
        handler = std::make_shared<ConfigPresetHandler>(
            cache, [mode](const Preset<ConfigPresetData>& preset) { return preset.data.modeID == mode; });
    return handler;
}

zvcore::utility::Guid ConfigurationManager::GetCurrentConfigGuidForMode(const std::string& mode) const
{
    {
        std::lock_guard<std::mutex> lock(presetsMutex_);
        const auto it = handlers_.find(mode);
        if (it != handlers_.end() && it->second)
            return it->second->GetCurrentPresetGuid();
    }
    // Nothing chosen yet: the mode's default template, the first of its list, without making the
    // handler (which reads the session's templates: a main-thread matter).
    for (const AdjustmentsModeDescriptor& descriptor : Descriptors())
        if (descriptor.GetModeID() == mode)
            return PresetsCache::GetDefaultConfigGuid(mode);
    return zvcore::utility::Guid();
}

void ConfigurationManager::RegisterModelForPresetMigration(const std::string& model, PresetMigrationFunction function)
{
    MigrationRegistry& registry = Migrations();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // Registering a model again replaces its function, and an empty function makes MigratePreset
    // return false as if none were registered.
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
        // Copied so that the call runs outside the lock; a migration that registers another one
        // would otherwise deadlock.
        function = it->second;
    }
    return function(preset, configuration, values);
}

} // namespace tonewise
