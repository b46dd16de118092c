#pragma once
// What the application object's document items give scripts: the open documents, the active one,
// and opening a file, each document as its cached script object (the same object on every call).
// Installed by InitializeScriptClasses.

#include <memory>

#include "zvscripting/ApplicationObject.h"

namespace hsc::dom {

std::shared_ptr<zvscripting::ApplicationServices> MakeDocumentServices();

} // namespace hsc::dom
