/*
 * Keeps the library's global state: the host's session handler and action executor, plus the
 * configuration manager in its slot. Initialize must run before the getters give anything useful,
 * and Terminate lets go of it all again.
 */
#include "tonewise/Tonewise.h"

#include "Internal.h"
#include "tonewise/PresetUtils.h"

namespace tonewise {

namespace {

struct Library {
    boost::intrusive_ptr<SessionHandlerInterface> sessionHandler;
    boost::intrusive_ptr<ActionExecutor> executor;
};

// Built on the first call, so it is ready even when another file's start-up code asks for it.
Library& TheLibrary()
{
    static Library library;
    return library;
}

} // namespace

void Initialize(const boost::intrusive_ptr<SessionHandlerInterface>& sessionHandler,
                const boost::intrusive_ptr<ActionExecutor>& executor, AdjustmentsModeDescriptors descriptors)
{
    Library& library = TheLibrary();
    library.sessionHandler = sessionHandler;
    library.executor = executor;
    // The modes are a tree of configurations: one list, read by the cache and the manager alike.
    const auto shared = std::make_shared<const AdjustmentsModeDescriptors>(std::move(descriptors));
    ModeDescriptorCache::Get().SetDescriptors(shared);
    // The manager comes last, after the handler, the executor and the descriptors are in place. On
    // a repeated call the new manager is built before the old one is destroyed.
    detail::ConfigurationManagerSlot() = std::make_unique<ConfigurationManager>(shared);
}

void Initialize(const boost::intrusive_ptr<SessionHandlerInterface>& sessionHandler,
                const boost::intrusive_ptr<ActionExecutor>& executor)
{
    Library& library = TheLibrary();
    library.sessionHandler = sessionHandler;
    library.executor = executor;
    ModeDescriptorCache::Get().UseDefaultDescriptors();
    detail::ConfigurationManagerSlot() = std::make_unique<ConfigurationManager>();
}

// Releases the manager first, while the handler and executor are still held. The descriptor cache
// is left as it is; either Initialize sets it anew.
void Terminate()
{
    Library& library = TheLibrary();
    detail::ConfigurationManagerSlot().reset();
    presetutils::RegisterPresetManager(nullptr);
    library.executor.reset();
    library.sessionHandler.reset();
}

bool IsInitialized() { return ConfigurationManager::Get() != nullptr; }

// Returns a counted reference: null before Initialize and after Terminate, but a copy already
// taken keeps its object alive.
boost::intrusive_ptr<SessionHandlerInterface> GetSessionHandler() { return TheLibrary().sessionHandler; }

boost::intrusive_ptr<ActionExecutor> GetActionExecutor() { return TheLibrary().executor; }

} // namespace tonewise
