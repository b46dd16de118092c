#pragma once
// Bringing the library up and down, and the objects it was given.

#include <boost/intrusive_ptr.hpp>

#include "tonewise/ActionExecutor.h"
#include "tonewise/ModeDescriptors.h"
#include "tonewise/SessionHandlerInterface.h"

namespace tonewise {

/// Keeps the handler and the executor, makes the descriptors the modes in use and creates the
/// configuration manager, both reading one list. A second call replaces what the first kept.
void Initialize(const boost::intrusive_ptr<SessionHandlerInterface>& sessionHandler,
                const boost::intrusive_ptr<ActionExecutor>& executor, AdjustmentsModeDescriptors descriptors);
/// The same with the library's own modes (GetDefaultAdjustmentsModeDescriptors), which are built
/// the first time something reads them: a run that never shows the panel never builds them.
void Initialize(const boost::intrusive_ptr<SessionHandlerInterface>& sessionHandler,
                const boost::intrusive_ptr<ActionExecutor>& executor);
/// Drops the handler, the executor, the preset provider and the configuration manager.
void Terminate();
bool IsInitialized();

boost::intrusive_ptr<SessionHandlerInterface> GetSessionHandler();
boost::intrusive_ptr<ActionExecutor> GetActionExecutor();

} // namespace tonewise
