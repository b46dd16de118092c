/*
 * Builds script values and stores an empty object or record reference as null.
 */
#include "zvscripting/ScriptValue.h"

#include "zvscripting/AnonObject.h"
#include "zvscripting/ScriptObject.h"

namespace zvscripting {

Value::Value(ObjectRef object)
{
    SetObject(std::move(object));
}

Value::Value(AnonRef object)
{
    SetAnon(std::move(object));
}

Value Value::Null()
{
    Value value;
    value.SetNull();
    return value;
}

Value Value::Other()
{
    Value value;
    value.data_ = OtherTag{};
    return value;
}

void Value::SetObject(ObjectRef object)
{
    // Tested before the move, so a value set to the Object kind here holds a non-empty reference.
    if (object)
        data_ = std::move(object);
    else
        data_ = NullTag{};
}

void Value::SetAnon(AnonRef object)
{
    if (object)
        data_ = std::move(object);
    else
        data_ = NullTag{};
}

} // namespace zvscripting
