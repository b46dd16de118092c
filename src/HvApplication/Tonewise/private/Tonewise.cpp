#include "Tonewise/Tonewise.h"

#include "Tonewise/ActionExecutor.h"
#include "Tonewise/PresetHandlerAdapter.h"
#include "Tonewise/SessionHandler.h"
#include "TonewiseRegistrations.h"
#include "TonewiseState.h"
#include "tonewise/PresetUtils.h"
#include "tonewise/Tonewise.h"

namespace app::Tonewise {

// The library keeps the executor, the session handler and the preset provider; the module keeps
// only the pre-render monitor.
boost::intrusive_ptr<ClipPrerenderMonitor>& TheMonitor()
{
    static boost::intrusive_ptr<ClipPrerenderMonitor> monitor;
    return monitor;
}

// The section files' registrations ran when the module was loaded.
[[maybe_unused]] const bool* const kRegistrations[] = {&kDurationSectionRegistered, &kGenericSectionsRegistered,
                                                      &kClaritySectionRegistered, &kLoudnessSectionRegistered,
                                                      &kPanSectionRegistered, &kEffectOrderRegistered};

void InitializeTonewise()
{
    boost::intrusive_ptr<ActionExecutor> executor = new ActionExecutor();
    boost::intrusive_ptr<SessionHandler> handler = new SessionHandler();
    // The library's own modes, built when the panel first needs them.
    tonewise::Initialize(handler, executor);
    // A second start keeps the monitor that runs.
    if (!TheMonitor())
        TheMonitor() = new ClipPrerenderMonitor();
    tonewise::presetutils::RegisterPresetManager(new PresetHandlerAdapter());
}

void TerminateTonewise()
{
    boost::intrusive_ptr<ClipPrerenderMonitor> monitor = std::move(TheMonitor());
    TheMonitor().reset();
    monitor.reset();
    tonewise::Terminate();
}

} // namespace app::Tonewise
