/*
 * Defines the global component of the scripting environment and registers it when the module
 * loads. Each instance creates an application object through the factory and offers it to scripts
 * as a property.
 */
#include "Scripting/Application/GlobalObject.h"

#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

namespace hsc::dom {

namespace {

namespace zf = zvscripting::factory;

// Registered when the module loads: the component's initiator, then its key in the global group.
const zf::ScriptObjectDefinitionRegistrar kRegistrar(new zf::ScriptComponentDefinitionInitiator<GlobalObject>());
// Objects at namespace scope in one file are initialised in the order written, so the initiator is
// registered before its key joins the group.
const zf::ScriptComponentGroupRegistrar kGroupEntry(zvscripting::kGlobalComponentGroup,
                                                    zf::ComponentKey<GlobalObject>());

} // namespace

GlobalObject::GlobalObject()
    : application_(zf::ScriptObjectFactory::GetInstance().CreateObject(zvscripting::kApplicationObjectClassName))
{
}

GlobalObject::~GlobalObject() = default;

// Returns the object made in the constructor, so repeated reads give the same one.
boost::intrusive_ptr<zvscripting::ScriptObject> GlobalObject::GetApplicationObject() const { return application_; }

void GlobalObject::DefineComponent()
{
    zvscripting::definition::Items<GlobalObject> items;
    items.Property(zvscripting::kApplicationPropertyName, &GlobalObject::GetApplicationObject,
                   zvscripting::kAccess_ScriptingThread, "Application object");
}

} // namespace hsc::dom
