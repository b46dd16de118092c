/*
 * Turns a model name and an adjustments mode into a section model. CreateSectionModel takes the
 * mode's configuration from the ConfigurationManager, reads it into a SectionDefinition and hands
 * that to the creator function registered for the model, or else to the generic one. The creators
 * sit in one registry behind a mutex and must be registered before a model that needs them is
 * asked for.
 */
#include "tonewise/Factory.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "ConfigurationSchema.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/ModeDescriptors.h"

namespace tonewise::factory {

namespace {

struct ModelClassRegistry {
    std::mutex mutex;
    std::map<std::string, ModelClassFunction> classes;
    // Used for a model that has no creator of its own, or an empty one.
    ModelClassFunction generic;
};

ModelClassRegistry& Registry()
{
    static ModelClassRegistry registry;
    return registry;
}

bool IsKnownModel(const std::string& model)
{
    const std::vector<std::string>& names = GetModelNames();
    return std::find(names.begin(), names.end(), model) != names.end();
}

} // namespace

const std::vector<std::string>& GetModelNames()
{
    static const std::vector<std::string> names = {kModelClarity,     kModelDuration,     kModelLoudness,
                                                   kModelPan,         kModelRestoration,  kModelSoundEffects,
                                                   kModelStereoWidth, kModelVolume};
    return names;
}

void RegisterModelClass(const std::string& model, ModelClassFunction function)
{
    ModelClassRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    // The name is not checked: a creator for a name outside GetModelNames is stored, but
    // CreateSectionModel returns false before looking it up.
    registry.classes[model] = std::move(function);
}

void SetGenericFactoryFunction(ModelClassFunction function)
{
    ModelClassRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.generic = std::move(function);
}

bool CreateSectionModelDefinition(const std::string& model, const zvcore::proplist::PropList& configuration,
                                  SectionDefinition& out)
{
    // The name is tested first, so an unknown model leaves out untouched.
    return IsKnownModel(model) && schema::ReadSection(model, configuration, out);
}

bool CreateSectionModel(const std::string& model, const std::string& adjustmentsMode,
                        const boost::intrusive_ptr<SessionHandlerInterface>& handler, const ClipModelList& clipModels,
                        bool listenToComponents, boost::intrusive_ptr<SectionModelInterface>& out)
{
    const ConfigurationManager* manager = ConfigurationManager::Get();
    zvcore::proplist::PropList configuration;
    SectionDefinition definition;
    if (!manager || !manager->GetModelConfiguration(adjustmentsMode, model, configuration) ||
        !CreateSectionModelDefinition(model, configuration, definition))
        return false;
    ModelClassFunction function;
    {
        // The creator is copied under the lock and called after its release: std::mutex is not
        // recursive, so a creator that registers another would otherwise deadlock.
        ModelClassRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        const auto it = registry.classes.find(model);
        function = (it != registry.classes.end() && it->second) ? it->second : registry.generic;
    }
    if (!function)
        return false;
    // A creator reports failure by leaving this null. The caller's out is assigned only on success
    // and keeps its old pointer otherwise.
    boost::intrusive_ptr<SectionModelInterface> made;
    function(adjustmentsMode, definition, handler, clipModels, listenToComponents, made);
    if (!made)
        return false;
    out = std::move(made);
    return true;
}

} // namespace tonewise::factory
