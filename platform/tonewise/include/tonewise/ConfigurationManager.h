#pragma once
// The configurations of the modes in use, the presets cache with the current master template of
// each mode, and the preset migrations the application registers.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <boost/function.hpp>

#include "tonewise/CacheBasedPresetsHandler.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/PresetsCache.h"
#include "zvcore/proplist/PropList.h"

namespace tonewise {

class ConfigurationManager {
public:
    /// Turns an older preset of a model (first list: the preset, second: the model's configuration)
    /// into the section's parameter values.
    using PresetMigrationFunction = boost::function<bool(const zvcore::proplist::PropList&,
                                                        const zvcore::proplist::PropList&, std::vector<float>&)>;

    /// The master templates of one mode.
    using ConfigPresetHandler = CacheBasedPresetsHandler<ConfigPresetData, PresetsCache>;

    /// Null until Initialize and after Terminate.
    static ConfigurationManager* Get();

    /// Over the library's own modes, built the first time they are read.
    ConfigurationManager();
    explicit ConfigurationManager(AdjustmentsModeDescriptors descriptors);
    /// Reads the list as it is, shared with whoever else holds it (the mode cache); null is no modes.
    explicit ConfigurationManager(std::shared_ptr<const AdjustmentsModeDescriptors> descriptors);
    ~ConfigurationManager();

    /// The configuration of `model` in `mode`; false, leaving `out` alone, when the mode is unknown
    /// or does not show the model.
    bool GetModelConfiguration(const std::string& mode, const std::string& model,
                               zvcore::proplist::PropList& out) const;

    /// Never null: a cache without user presets until SetPresetsCache.
    std::shared_ptr<PresetsCache> GetPresetsCache() const;
    /// Replaces the cache (null: one without user presets); every mode's current master template
    /// goes back to its default. Start-up.
    void SetPresetsCache(std::shared_ptr<PresetsCache> cache);
    /// The handler of a mode's master templates (those whose mode identifier is `mode`), made on
    /// first use and kept; null for a mode that is not one of the modes in use. Main thread: making
    /// it reads the session's templates.
    std::shared_ptr<ConfigPresetHandler> GetConfigPresetHandler(const std::string& mode) const;
    /// The GUID of the mode's current master template (its default template's until one is
    /// selected: the handler is not made for this); the null GUID for a mode not in use. Any thread.
    zvcore::utility::Guid GetCurrentConfigGuidForMode(const std::string& mode) const;

    /// Registered at load; a second registration for a model replaces the first.
    static void RegisterModelForPresetMigration(const std::string& model, PresetMigrationFunction function);
    /// Runs the model's migration; false when none is registered or it fails.
    static bool MigratePreset(const std::string& model, const zvcore::proplist::PropList& preset,
                              const zvcore::proplist::PropList& configuration, std::vector<float>& values);

private:
    const AdjustmentsModeDescriptors& Descriptors() const;

    std::shared_ptr<const AdjustmentsModeDescriptors> descriptors_; ///< null: the library's own
    mutable std::mutex presetsMutex_;
    std::shared_ptr<PresetsCache> presetsCache_ = std::make_shared<PresetsCache>();
    mutable std::map<std::string, std::shared_ptr<ConfigPresetHandler>> handlers_;
};

} // namespace tonewise
