#pragma once
// What the panel keeps while it runs.

#include <boost/intrusive_ptr.hpp>

#include "Tonewise/ClipPrerender.h"

namespace app::Tonewise {

/// The module-wide pre-render monitor; empty while the panel is stopped.
boost::intrusive_ptr<ClipPrerenderMonitor>& TheMonitor();

} // namespace app::Tonewise
