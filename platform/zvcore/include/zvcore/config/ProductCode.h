#pragma once
// The product code: a setting of the build that names the product's own files.

#include "zvcore/UTF16String.h"

namespace zvcore::config {

/// The code the build was configured with (HV_PRODUCT_CODE).
UTF16String GetProductCode();

} // namespace zvcore::config
