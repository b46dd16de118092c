#pragma once
// The debug output: diagnostics meant for a developer watching the program. Text flushed to the
// stream goes to the installed sink, by default standard error as UTF-8. Used from the main thread.

#include <functional>

#include "zvcore/UTF16Streams.h"

namespace zvcore::utility::streams {

using DebugSink = std::function<void(const UTF16String&)>;

UTF16OutputStream& Debug();
/// Replaces the sink (an empty one restores standard error); returns the previous one.
DebugSink SetDebugSink(DebugSink sink);

} // namespace zvcore::utility::streams
