#pragma once
// Bringing the library's classes up: InitializeScripting (once every service the classes reach is
// up) calls every registered initiator, so each class's definition exists, and makes each object
// class's factory instance, kept until TerminateScripting. A run brings them up when it is made
// (ScriptRun calls EnsureScriptingInitialized), so a process that runs no script pays for none;
// what must follow the model from start-up (a dispatcher of model events, say) is started by the
// application, not by a first instance. A run publishes each class under its name as its factory
// instance.

#include <string>
#include <utility>
#include <vector>

#include "zvscripting/ScriptObject.h"

namespace zvscripting {

void InitializeScripting();
/// InitializeScripting unless it has been (or since TerminateScripting); any thread, once when
/// several ask together. What a run calls first, so a process that runs no script makes none.
void EnsureScriptingInitialized();
/// Releases the factory instances (first thing at shut-down, while what they hold is still up).
void TerminateScripting();
bool IsScriptingInitialized();

/// The factory instances, by class name, in name order (empty before InitializeScripting).
std::vector<std::pair<std::string, ScriptObjectPtr>> GetFactoryInstances();
ScriptObjectPtr GetFactoryInstance(const std::string& className);

} // namespace zvscripting
