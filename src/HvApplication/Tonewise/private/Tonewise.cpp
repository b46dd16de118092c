#include "Tonewise/Tonewise.h"

namespace app::Tonewise {

// The tonewise library is not part of this platform yet; the panel has nothing to bring up.
void InitializeTonewise() {}

void TerminateTonewise() {}

} // namespace app::Tonewise
