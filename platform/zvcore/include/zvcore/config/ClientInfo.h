#pragma once
// The client's identity as the usage-logging service is told it: the product suite's family, the
// client's version and its build number.

#include "zvcore/UTF16String.h"

namespace zvcore::config {

UTF16String GetSuiteClientFamily();
UTF16String GetClientVersion();
UTF16String GetClientBuildNumber();

} // namespace zvcore::config
