#include "zvcore/config/ErrorManager.h"

namespace zvcore::config {

Error::Error(int level, const UTF16String& message)
    : std::runtime_error(UTF16to8(message)), level_(level), message_(message)
{
}

void ThrowError(int level, const UTF16String& message) { throw Error(level, message); }

void TestThrowError(bool fatal)
{
    if (fatal)
        ThrowError(kErrorLevel_Fatal, u"Test error: a fatal (non-recoverable) error was raised on request.");
    ThrowError(kErrorLevel_Recoverable, u"Test warning: a recoverable error was raised on request.");
}

} // namespace zvcore::config
