/*
 * Lets a script build a typed key-value list that native code then reads. The script's setters and
 * hasKey turn the UTF-16 key into UTF-8 before touching the list, and the native getters take
 * UTF-8 keys directly, so both sides meet on the same bytes. A getter must ask for the type that
 * was stored.
 */
#include "zvscripting/dom/PropertyListObject.h"

#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

ZVSCRIPTING_REGISTER_CLASS(zvscripting::dom::PropertyListObject);

namespace zvscripting::dom {

PropertyListObject::PropertyListObject() : ScriptObject(GetClassname()) {}

const char* PropertyListObject::GetClassname() { return "PropertyList"; }

const char* PropertyListObject::GetDescription() { return "A list of named values to hand to a method."; }

void PropertyListObject::DefineObject()
{
    using T = PropertyListObject;
    using zvcore::UTF16String;
    definition::Items<T> items;
    // Scripts can make this object with new, and the constructor takes no arguments.
    items.Constructor(GetClassname(), 0, "Construct an empty property list");
    items.Method("setBool", &T::SetBool, kAccess_ScriptingThread, "Set a boolean value",
                 ParameterType<UTF16String>("key"), ParameterType<bool>("value"));
    items.Method("setUint32", &T::SetUint32, kAccess_ScriptingThread, "Set an unsigned 32-bit value",
                 ParameterType<UTF16String>("key"), ParameterType<unsigned int>("value"));
    items.Method("setFloat", &T::SetFloat, kAccess_ScriptingThread, "Set a floating-point value",
                 ParameterType<UTF16String>("key"), ParameterType<float>("value"));
    items.Method("hasKey", &T::HasKeyScript, kAccess_ScriptingThread, "Whether a value is set under the key",
                 ParameterType<UTF16String>("key"));
}

// Tells a stored false or 0 from a missing key, which the getters below report alike.
bool PropertyListObject::HasKey(const std::string& key) const { return values_.HasProperty(key); }

bool PropertyListObject::GetBoolValue(const std::string& key) const
{
    // The result of GetValue is dropped on purpose: the preset value is what a missing key or
    // another type yields. After setUint32("n", 5), GetUint32Value("n") gives 5 but
    // GetFloatValue("n") gives 0.0.
    bool value = false;
    values_.GetValue(key, value);
    return value;
}

uint32_t PropertyListObject::GetUint32Value(const std::string& key) const
{
    uint32_t value = 0;
    values_.GetValue(key, value);
    return value;
}

float PropertyListObject::GetFloatValue(const std::string& key) const
{
    float value = 0.0f;
    values_.GetValue(key, value);
    return value;
}

bool PropertyListObject::SetBool(const zvcore::UTF16String& key, bool value)
{
    values_.SetValue(zvcore::UTF16to8(key), value);
    return true;
}

bool PropertyListObject::SetUint32(const zvcore::UTF16String& key, unsigned int value)
{
    // The stored type has to be the uint32_t that GetUint32Value asks for.
    values_.SetValue(zvcore::UTF16to8(key), static_cast<uint32_t>(value));
    return true;
}

bool PropertyListObject::SetFloat(const zvcore::UTF16String& key, float value)
{
    values_.SetValue(zvcore::UTF16to8(key), value);
    return true;
}

// Named apart from HasKey, which takes the key as UTF-8 bytes.
bool PropertyListObject::HasKeyScript(const zvcore::UTF16String& key) const
{
    return HasKey(zvcore::UTF16to8(key));
}

} // namespace zvscripting::dom
