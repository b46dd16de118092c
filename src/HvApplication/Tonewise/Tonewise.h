#pragma once
// The Tonewise sound panel's life cycle.

namespace app::Tonewise {

/// Creates the panel's action executor, session handler, pre-render monitor and preset provider and
/// brings the tonewise library up.
void InitializeTonewise();
/// Takes the tonewise library down.
void TerminateTonewise();

} // namespace app::Tonewise
