#pragma once
// Session files read and converted through the session plug-ins, with no session open.

#include "SessionEditSupport.h"

namespace hvhost {

/// `read FILE`: reads the session with the plug-in of its extension and prints its records as the
/// `snapshot` verb does.
bool ReadSessionFile(SessionEdit& edit, const Words& words);
/// `convert IN OUT`: reads IN as `read` does and writes it to OUT through the plug-in of OUT's
/// extension, as a save does (temporary file, flush, rename).
bool ConvertSessionFile(SessionEdit& edit, const Words& words);

} // namespace hvhost
