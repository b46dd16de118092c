#pragma once
// The Tonewise sound panel's life cycle.

#include "zvcore/UTF16String.h"

namespace app::Tonewise {

/// The user presets file the panel reads at start-up: "TonewiseUserPresets.json" in the
/// application's folder of the common-files folder.
zvcore::UTF16String GetUserPresetsFile();

/// Creates the panel's action executor, session handler, pre-render monitor and preset provider,
/// brings the tonewise library up and gives it the presets cache over the user presets file.
void InitializeTonewise();
/// Takes the tonewise library down.
void TerminateTonewise();

} // namespace app::Tonewise
