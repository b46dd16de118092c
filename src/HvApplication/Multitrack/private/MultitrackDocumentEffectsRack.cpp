// What the effects-rack context shows of a session.

#include "Multitrack/MultitrackDocument.h"

namespace app {

void MultitrackDocument::UpdateEffectsRackContext() {}

} // namespace app
