#pragma once
// The words for the numbered reports of session plug-ins: their return codes, and the error,
// progress and warning codes of interchange (OMF) plug-ins.

#include <cstdint>

#include "zvcore/UTF16String.h"

namespace app {

/// The localised message of a plug-in return code (0 to -7); any other code gives the text for an
/// unknown error.
zvcore::UTF16String GetSessionReturnCodeMessage(int32_t code);

/// The localised message of an interchange plug-in's code: errors 3000-3216, progress steps
/// 3400-3410, warnings 3500-3510; the empty text for every other code.
zvcore::UTF16String GetOMFMessage(int32_t code);

} // namespace app
