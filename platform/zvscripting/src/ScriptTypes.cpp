/*
 * Decides whether an object belongs to a named class and gives a parameter the name to show for
 * it.
 */
#include "zvscripting/ScriptTypes.h"

#include "zvscripting/definition/ScriptObjectDefinition.h"

namespace zvscripting {

namespace detail {

bool IsObjectOfClass(const ScriptObjectBase& object, const std::string& className)
{
    // A registered definition has the last word; comparing class names serves classes without one.
    if (auto definition = definition::ScriptDefinitions::GetInstance().GetScriptObjectDefinition(className))
        return definition->IsInstance(object);
    const auto* scriptObject = dynamic_cast<const ScriptObject*>(&object);
    return scriptObject && scriptObject->GetClassName() == className;
}

} // namespace detail

std::string ParameterType_Base::DisplayName(size_t position) const
{
    // Positions count from 0, so an unnamed parameter at position 0 gives "argument 1".
    return name_.empty() ? "argument " + std::to_string(position + 1) : name_;
}

} // namespace zvscripting
