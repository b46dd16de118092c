#include "Tonewise/Tonewise.h"

#include "Tonewise/ActionExecutor.h"
#include "Tonewise/PresetHandlerAdapter.h"
#include "Tonewise/SessionHandler.h"
#include "TonewiseRegistrations.h"
#include "TonewiseState.h"
#include "hbe/AppConstants.h"
#include "tonewise/ConfigurationManager.h"
#include "tonewise/PresetUtils.h"
#include "tonewise/PresetsCache.h"
#include "tonewise/Tonewise.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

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

zvcore::UTF16String GetUserPresetsFile()
{
    using zvcore::filesupport::Dir;
    const Dir folder(Dir(Dir(Dir::CommonFilesDir(), hbe::AppConstants::GetCompanyName()), hbe::AppConstants::GetAppName()),
                     hbe::AppConstants::GetPrefsVersion());
    return zvcore::filesupport::File(folder, u"TonewiseUserPresets.json").FullPath();
}

void InitializeTonewise()
{
    boost::intrusive_ptr<ActionExecutor> executor = new ActionExecutor();
    boost::intrusive_ptr<SessionHandler> handler = new SessionHandler();
    // The library's own modes, built when the panel first needs them.
    tonewise::Initialize(handler, executor);
    if (tonewise::ConfigurationManager* manager = tonewise::ConfigurationManager::Get())
        manager->SetPresetsCache(std::make_shared<tonewise::PresetsCache>(GetUserPresetsFile()));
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
