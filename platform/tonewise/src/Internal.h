#pragma once
// What the library's own files share.

#include <memory>

#include "tonewise/ConfigurationManager.h"

namespace tonewise::detail {

/// The configuration manager Get answers; Initialize and Terminate set it.
std::unique_ptr<ConfigurationManager>& ConfigurationManagerSlot();

} // namespace tonewise::detail
