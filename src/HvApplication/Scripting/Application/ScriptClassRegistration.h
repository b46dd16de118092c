#pragma once
// How the module's script classes come into being. Each class registers with one line in its .cpp
// (at namespace scope, outside any namespace):
//     HV_REGISTER_SCRIPT_CLASS(hsc::dom::SampleTypeObject);
// The class provides, all public:
//     static const char* GetClassname();   // the script class name, also given to its base
//     static const char* GetDescription();
//     static void DefineObject();          // its items, one builder line each (zvscripting/definition/ScriptItems.h)
//     a constructor without arguments
// The registrations are made when the module loads and kept in the module (this area is part of
// the shared library the initializer is in). InitializeScriptClasses, the initializer's last step,
// brings up the script object caches (ScriptObjectCacheManager.h), starts the document event
// dispatcher and installs the application object's document services; every class's definition
// and first (factory) instance are made when first needed (a run, a definition lookup);
// TerminateScriptClasses, its first step at shut-down, takes them down in the reverse order (the
// document event dispatcher first) while
// what they hold (the documents, the document manager) is still up.

#include "zvscripting/factory/ScriptObjectFactory.h"

#define HV_REGISTER_SCRIPT_CLASS(T) ZVSCRIPTING_REGISTER_CLASS(T)

namespace hsc::dom {

/// Main thread, after every service the classes reach is up.
void InitializeScriptClasses();
/// Main thread, before the services go.
void TerminateScriptClasses();

} // namespace hsc::dom
