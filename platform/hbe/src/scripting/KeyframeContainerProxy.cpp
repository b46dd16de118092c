/*
 * Lets scripts read how many keyframes a parameter has. The container is looked up through the
 * resolver on every read instead of being held, so Initialize must have set one before the length
 * is asked for.
 */
#include "hbe/scripting/KeyframeContainerProxy.h"

#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

ZVSCRIPTING_REGISTER_CLASS(hsc::dom::KeyframeContainerProxy);

namespace hsc::dom {

KeyframeContainerProxy::KeyframeContainerProxy() : HvScriptObject(GetClassname()) {}

KeyframeContainerProxy::~KeyframeContainerProxy() = default;

const char* KeyframeContainerProxy::GetDescription() { return "The keyframes of one parameter of a component."; }

void KeyframeContainerProxy::DefineObject()
{
    using namespace zvscripting;
    using T = KeyframeContainerProxy;
    definition::Items<T> items;
    items.AddObjectFlag(kObjectFlag_Excluded);
    // The model's keyframes live on the main thread.
    items.Property("length", &T::GetLength, kAccess_MainThreadRead, "The number of keyframes.");
}

void KeyframeContainerProxy::Initialize(const Resolver& resolver) { resolver_ = resolver; }

// May return null, without a resolver or when it finds nothing; the caller has to check.
std::shared_ptr<hvc::KeyframeContainer> KeyframeContainerProxy::GetKeyframeContainer() const
{
    return resolver_ ? resolver_() : nullptr;
}

int KeyframeContainerProxy::GetLength() const
{
    const std::shared_ptr<hvc::KeyframeContainer> container = GetKeyframeContainer();
    // Throws instead of returning 0, so a script can tell a container that is gone from one
    // without keyframes.
    if (!container)
        ThrowInvalidObject(true);
    return int(container->GetCurve()->GetKeyframeCount());
}

} // namespace hsc::dom
