// The JSON form of a back-end property list. The text comes from session files, so it is checked
// for depth before anything is built from it and taken only when all of it fits a list.

#include "hbe/PropertyList.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>
#include <vector>

#include "zvcore/proplist/PropList.h"
#include "zvcore/serialization/PropListJsonForm.h"

namespace hbe {

namespace {

using zvcore::proplist::PropList;
using Json = zvcore::serialization::OrderedJson;

} // namespace

bool PropertyList::SetPropertiesFromJson(const std::string& json)
{
    Json parsed;
    try {
        // Refused while it is read, before a deep tree is built.
        parsed = zvcore::serialization::ParseBoundedJson(json);
    } catch (const std::exception&) {
        return false;
    }
    if (!parsed.is_object())
        return false;
    std::vector<std::pair<Key, PropList>> keys;
    for (const auto& [name, value] : parsed.items()) {
        if (!value.is_object())
            return false;
        PropList list;
        if (!zvcore::serialization::PropListFromJsonForm(value, list))
            return false;
        keys.emplace_back(Key(name), std::move(list));
    }
    ReplaceKeys(keys);
    return true;
}

std::string PropertyList::GetPropertiesAsJson() const
{
    Json object = Json::object();
    for (const Key& key : GetKeys()) {
        PropList list;
        if (GetProperty(key, list))
            object[key.str()] = zvcore::serialization::PropListToJsonForm(list);
    }
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace hbe
