#pragma once
// Names of the property-list form's elements and their types (see PropListUtils.h).

#include <string_view>

#include "zvcore/proplist/PropList.h"

namespace zvcore::proplist::form {

constexpr std::string_view kRoot = "proplist";
constexpr std::string_view kVersion = "1";
constexpr std::string_view kList = "list";
constexpr std::string_view kArray = "array";
constexpr std::string_view kItem = "v";

/// The element (or array item type) name of a scalar type; empty for the others.
std::string_view ScalarName(PropListPropertyType type);
/// The scalar type of an element name; kPropertyType_None when it names none.
PropListPropertyType ScalarType(std::u16string_view name);
/// The item type of an array type, and back; kPropertyType_None when there is none.
PropListPropertyType ItemType(PropListPropertyType arrayType);
PropListPropertyType ArrayType(PropListPropertyType itemType);

} // namespace zvcore::proplist::form
