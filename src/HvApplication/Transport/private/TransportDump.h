#pragma once
// The transport's text dump of the back end's active player and its streams.

#include "zvcore/UTF16Streams.h"

namespace app {

void WriteTransportDump(zvcore::UTF16StringStream& out);

} // namespace app
