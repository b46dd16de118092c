#include "zvcore/config/ProductCode.h"

namespace zvcore::config {

UTF16String GetProductCode() { return UTF8to16(HV_PRODUCT_CODE); }

} // namespace zvcore::config
