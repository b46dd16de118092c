/*
 * Translates between the JSONValue tree, whose nodes hold a boost::any, and the JSON library's own
 * tree. Parsing runs from text through ParseBoundedJson to FromLibrary, and printing goes back
 * through ToLibrary and the library's dump. Property lists take the same two translators, joined
 * to PropListToJsonForm and PropListFromJsonForm. A failed parse is a null pointer, while a JSON
 * null is a node with an empty value, so callers can tell them apart.
 */
#include "zvcore/serialization/JSON.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "zvcore/proplist/PropList.h"
#include "zvcore/serialization/PropListJsonForm.h"

namespace zvcore::serialization {

namespace {

using Json = OrderedJson;

JSONValuePtr FromLibrary(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::object: {
        JSONObject object;
        for (const auto& [name, member] : json.items())
            object[name] = FromLibrary(member);
        return MakeJSONValue(std::move(object));
    }
    case Json::value_t::array: {
        JSONArray array;
        array.reserve(json.size());
        for (const Json& item : json)
            array.push_back(FromLibrary(item));
        return MakeJSONValue(std::move(array));
    }
    case Json::value_t::string: return MakeJSONValue(json.get<std::string>());
    case Json::value_t::boolean: return MakeJSONValue(json.get<bool>());
    // The library's parser reports integers without a minus sign as unsigned, so a parsed 5 is
    // held as uint64_t and -5 as int64_t. Code that reads numbers from the tree has to expect
    // both.
    case Json::value_t::number_unsigned: return MakeJSONValue(json.get<uint64_t>());
    case Json::value_t::number_integer: return MakeJSONValue(json.get<int64_t>());
    case Json::value_t::number_float: return MakeJSONValue(json.get<double>());
    default: return std::make_shared<JSONValue>();
    }
}

// The type tests are exact: a node holding a plain int, say, matches none of them and becomes
// null.
Json ToLibrary(const JSONValuePtr& value, int depth = 0)
{
    // Ends the recursion on trees built by hand, where values below the limit turn into null.
    // Parsed text is not cut: its innermost containers sit at depth kMaxJSONDepth - 1, so their
    // scalars just reach the limit.
    if (!value || value->value.empty() || depth > kMaxJSONDepth)
        return nullptr;
    const boost::any& v = value->value;
    if (v.type() == typeid(JSONObject)) {
        Json object = Json::object();
        for (const auto& [name, member] : boost::any_cast<const JSONObject&>(v))
            object[name] = ToLibrary(member, depth + 1);
        return object;
    }
    if (v.type() == typeid(JSONArray)) {
        Json array = Json::array();
        for (const JSONValuePtr& item : boost::any_cast<const JSONArray&>(v))
            array.push_back(ToLibrary(item, depth + 1));
        return array;
    }
    if (v.type() == typeid(std::string))
        return boost::any_cast<const std::string&>(v);
    if (v.type() == typeid(bool))
        return boost::any_cast<bool>(v);
    if (v.type() == typeid(uint64_t))
        return boost::any_cast<uint64_t>(v);
    if (v.type() == typeid(int64_t))
        return boost::any_cast<int64_t>(v);
    if (v.type() == typeid(double)) {
        const double d = boost::any_cast<double>(v);
        // JSON has no notation for NaN or infinity.
        return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    return nullptr;
}

} // namespace

JSONValuePtr JSONParse(const char* text, size_t length)
{
    // Checked before the text is copied into a string; it need not be null-terminated.
    if (!text || length > kMaxJSONLength)
        return nullptr;
    try {
        return FromLibrary(ParseBoundedJson(std::string(text, length)));
    } catch (const std::exception&) {
        return nullptr;
    }
}

JSONValuePtr JSONParse(const char* text) { return text ? JSONParse(text, std::strlen(text)) : nullptr; }

JSONValuePtr GetVariantInObject(const JSONObject& object, const std::string& name)
{
    const auto it = object.find(name);
    return it == object.end() ? nullptr : it->second;
}

void AddToObject(JSONObject& object, const std::string& name, JSONValuePtr value) { object[name] = std::move(value); }

void AppendToArray(JSONArray& array, JSONValuePtr value) { array.push_back(std::move(value)); }

std::string GetJSONUTF8String(const JSONValuePtr& value, bool pretty)
{
    // An indent of -1 gives one line without spaces. Invalid UTF-8 is replaced by U+FFFD; the
    // default handler would throw.
    return ToLibrary(value).dump(pretty ? 2 : -1, ' ', false, Json::error_handler_t::replace);
}

JSONValuePtr JSONConvert<proplist::PropList>::ToJSON(const proplist::PropList& list)
{
    return FromLibrary(PropListToJsonForm(list));
}

bool JSONConvert<proplist::PropList>::FromJSON(const JSONValuePtr& value, proplist::PropList& list)
{
    if (!JSONIs<JSONObject>(value))
        return false;
    // Filled aside, since a failed read can leave entries behind; the caller's list changes only
    // on success.
    proplist::PropList read;
    try {
        if (!PropListFromJsonForm(ToLibrary(value), read))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    list = std::move(read);
    return true;
}

} // namespace zvcore::serialization
