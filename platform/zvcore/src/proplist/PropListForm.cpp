/*
 * Two tables tie scalar type codes to their element names and array type codes to their item
 * types, and linear searches read them in both directions. A type or name found in neither gives
 * an empty name or kPropertyType_None instead of an error, so the caller has to test for it.
 */
#include "PropListForm.h"

#include <algorithm>
#include <utility>

namespace zvcore::proplist::form {

namespace {
const std::pair<PropListPropertyType, std::string_view> kScalars[] = {
    {kPropertyType_UTF16String, "ustr"}, {kPropertyType_String, "str"},  {kPropertyType_Bool, "bool"},
    {kPropertyType_Int32, "i32"},        {kPropertyType_UInt32, "u32"},  {kPropertyType_Int64, "i64"},
    {kPropertyType_UInt64, "u64"},       {kPropertyType_Float, "float"}, {kPropertyType_Double, "double"},
    {kPropertyType_Data, "data"},        {kPropertyType_UInt16, "u16"},
};
// Lists and Data have no row here, so ArrayType gives kPropertyType_None for them. A new array
// type needs a row here, and its item type one in kScalars.
const std::pair<PropListPropertyType, PropListPropertyType> kArrays[] = {
    {kPropertyType_UTF16StringArray, kPropertyType_UTF16String}, {kPropertyType_StringArray, kPropertyType_String},
    {kPropertyType_BoolArray, kPropertyType_Bool},               {kPropertyType_UInt16Array, kPropertyType_UInt16},
    {kPropertyType_Int32Array, kPropertyType_Int32},             {kPropertyType_UInt32Array, kPropertyType_UInt32},
    {kPropertyType_Int64Array, kPropertyType_Int64},             {kPropertyType_UInt64Array, kPropertyType_UInt64},
    {kPropertyType_FloatArray, kPropertyType_Float},             {kPropertyType_DoubleArray, kPropertyType_Double},
};
} // namespace

std::string_view ScalarName(PropListPropertyType type)
{
    for (const auto& [t, name] : kScalars)
        if (t == type)
            return name;
    return {};
}

PropListPropertyType ScalarType(std::u16string_view name)
{
    // The size test must come first: std::equal reads as many characters of name as n holds, and
    // would run past the end of a shorter one.
    for (const auto& [t, n] : kScalars)
        if (name.size() == n.size() && std::equal(n.begin(), n.end(), name.begin()))
            return t;
    return kPropertyType_None;
}

PropListPropertyType ItemType(PropListPropertyType arrayType)
{
    for (const auto& [a, item] : kArrays)
        if (a == arrayType)
            return item;
    return kPropertyType_None;
}

PropListPropertyType ArrayType(PropListPropertyType itemType)
{
    for (const auto& [a, item] : kArrays)
        if (item == itemType)
            return a;
    return kPropertyType_None;
}

} // namespace zvcore::proplist::form
