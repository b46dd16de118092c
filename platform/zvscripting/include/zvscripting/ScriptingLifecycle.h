#pragma once
// Bringing the library's classes up: InitializeScripting (main thread, once every service the
// classes reach is up) calls every registered initiator, so each class's definition exists, and
// makes each object class's factory instance, kept until TerminateScripting. So a class's first
// instance (a dispatcher that connects to the model, say) exists before any document opens. A run
// publishes each class under its name as its factory instance.

#include <string>
#include <utility>
#include <vector>

#include "zvscripting/ScriptObject.h"

namespace zvscripting {

void InitializeScripting();
/// Releases the factory instances (first thing at shut-down, while what they hold is still up).
void TerminateScripting();
bool IsScriptingInitialized();

/// The factory instances, by class name, in name order (empty before InitializeScripting).
std::vector<std::pair<std::string, ScriptObjectPtr>> GetFactoryInstances();
ScriptObjectPtr GetFactoryInstance(const std::string& className);

} // namespace zvscripting
