#pragma once
// "PropertyList": a property list a script fills and hands to a member (`new PropertyList()`,
// setBool, setUint32, setFloat, hasKey); the member reads it back by byte-string key.

#include <cstdint>
#include <string>

#include "zvcore/UTF16String.h"
#include "zvcore/proplist/PropList.h"
#include "zvscripting/ScriptObject.h"

namespace zvscripting::dom {

class PropertyListObject : public ScriptObject {
public:
    PropertyListObject();

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    bool HasKey(const std::string& key) const;
    /// The value under `key`; false, 0 or 0.0 when the key is missing or holds another type.
    bool GetBoolValue(const std::string& key) const;
    uint32_t GetUint32Value(const std::string& key) const;
    float GetFloatValue(const std::string& key) const;

    const zvcore::proplist::PropList& GetPropList() const { return values_; }

private:
    // The script's items (keys arrive as text and are kept as UTF-8 bytes).
    bool SetBool(const zvcore::UTF16String& key, bool value);
    bool SetUint32(const zvcore::UTF16String& key, unsigned int value);
    bool SetFloat(const zvcore::UTF16String& key, float value);
    bool HasKeyScript(const zvcore::UTF16String& key) const;

    zvcore::proplist::PropList values_;
};

} // namespace zvscripting::dom
