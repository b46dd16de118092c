#pragma once
// What the library's own files share.

#include <memory>

#include "tonewise/ConfigurationManager.h"

namespace tonewise::detail {

/// The configuration manager Get answers; Initialize and Terminate set it.
std::unique_ptr<ConfigurationManager>& ConfigurationManagerSlot();

/// The library's own modes, built the first time they are asked for and kept to the end.
const AdjustmentsModeDescriptors& DefaultModes();

} // namespace tonewise::detail
