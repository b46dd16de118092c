#include "zvcore/config/ClientInfo.h"

namespace zvcore::config {

UTF16String GetSuiteClientFamily() { return u"HalvernSuite26"; }

UTF16String GetClientVersion() { return u"0.1.0"; }

UTF16String GetClientBuildNumber() { return u"1"; }

} // namespace zvcore::config
