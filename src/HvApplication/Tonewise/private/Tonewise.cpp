#include "Tonewise/Tonewise.h"

#include "Tonewise/ActionExecutor.h"
#include "Tonewise/PresetHandlerAdapter.h"
#include "tonewise/PresetUtils.h"
#include "tonewise/Tonewise.h"

namespace app::Tonewise {

// The library keeps the executor and the preset provider; the module keeps nothing of them. No
// session handler is handed over yet: the library then sees no session.
void InitializeTonewise()
{
    boost::intrusive_ptr<ActionExecutor> executor = new ActionExecutor();
    tonewise::Initialize(nullptr, executor, tonewise::GetDefaultAdjustmentsModeDescriptors());
    tonewise::presetutils::RegisterPresetManager(new PresetHandlerAdapter());
}

void TerminateTonewise() { tonewise::Terminate(); }

} // namespace app::Tonewise
