#pragma once
// The debug monitor: named text dumps that a developer asks for by name (a console command, a
// test). Each dump is a callback that writes its state into the stream it is given.

#include <functional>
#include <string>
#include <vector>

#include "zvcore/UTF16Streams.h"

namespace zvcore::debug {

using DebugMonitorCallback = std::function<void(UTF16StringStream&)>;

/// Registers (or replaces) the dump called `name`. Any thread.
void RegisterDebugMonitorCallback(const std::string& name, DebugMonitorCallback callback);
/// Removes the dump called `name`; nothing when there is none.
void UnregisterDebugMonitorCallback(const std::string& name);
/// Runs the dump called `name` into `out`; false (nothing written) when none is registered. The
/// callback runs on the calling thread without the registry's lock, so it may register others.
bool RunDebugMonitorCallback(const std::string& name, UTF16StringStream& out);
/// The registered names, in order.
std::vector<std::string> GetDebugMonitorNames();

} // namespace zvcore::debug
