#include "tonewise/Tonewise.h"

#include "Internal.h"
#include "tonewise/PresetUtils.h"

namespace tonewise {

namespace {

struct Library {
    boost::intrusive_ptr<SessionHandlerInterface> sessionHandler;
    boost::intrusive_ptr<ActionExecutor> executor;
};

Library& TheLibrary()
{
    static Library library;
    return library;
}

} // namespace

void Initialize(const boost::intrusive_ptr<SessionHandlerInterface>& sessionHandler,
                const boost::intrusive_ptr<ActionExecutor>& executor, const AdjustmentsModeDescriptors& descriptors)
{
    Library& library = TheLibrary();
    library.sessionHandler = sessionHandler;
    library.executor = executor;
    ModeDescriptorCache::Get().SetDescriptors(descriptors);
    detail::ConfigurationManagerSlot() = std::make_unique<ConfigurationManager>(descriptors);
}

void Terminate()
{
    Library& library = TheLibrary();
    detail::ConfigurationManagerSlot().reset();
    presetutils::RegisterPresetManager(nullptr);
    library.executor.reset();
    library.sessionHandler.reset();
}

bool IsInitialized() { return ConfigurationManager::Get() != nullptr; }

boost::intrusive_ptr<SessionHandlerInterface> GetSessionHandler() { return TheLibrary().sessionHandler; }

boost::intrusive_ptr<ActionExecutor> GetActionExecutor() { return TheLibrary().executor; }

} // namespace tonewise
