/*
 * Reports a broken input contract in a dialog, stops in the debugger if the dialog asks for it,
 * then throws a fatal error.
 */
#include "Document/private/InputContract.h"

#include <csignal>

#include "Localization/LocString.h"
#include "zvcore/config/ErrorManager.h"
#include "zvcore/debug/Assert.h"

namespace app::detail {

void InputContractViolation(const char* condition, const char* function)
{
    static bool silence = false;
    if (zvcore::debug::BreakAfterContractDialog(&silence, condition, "", __FILE__, __LINE__, function))
        std::raise(SIGTRAP);
    // Callers use the pointer they checked straight afterwards, so control must not return to
    // them.
    zvcore::config::ThrowError(zvcore::config::kErrorLevel_Fatal,
                               GetLocString("$$$/zvcore/utility/Error/Contract/InputContractViolation=An input "
                                            "contract violation has occurred!"));
}

} // namespace app::detail
