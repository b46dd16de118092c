// The property list's JSON form: the one session files keep.

#include "zvcore/serialization/PropListJsonForm.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "zvcore/UTF16String.h"
#include "zvcore/serialization/JSON.h"

namespace zvcore::serialization {

namespace {

using zvcore::proplist::PropList;
using Json = OrderedJson;

// Derives from a standard exception so that callers catching std::exception, as JSONParse does,
// treat excess depth like any other parse error.
struct TooDeep : std::runtime_error {
    TooDeep() : std::runtime_error("too deep") {}
};

// is_number_integer is true for signed and unsigned values alike, so the range test decides:
// 9223372036854775807 passes, 9223372036854775808 does not. Without it, reading the latter as
// int64_t would give a negative number.
bool IsInteger(const Json& value)
{
    return value.is_number_integer() &&
           (!value.is_number_unsigned() || value.get<uint64_t>() <= uint64_t(std::numeric_limits<int64_t>::max()));
}

/// An array of one kind of value into `list` under `name`; false for a mixed one or one of
/// objects or arrays.
bool PutArray(PropList& list, const std::string& name, const Json& array)
{
    // Each flag stays true until an item contradicts it. For [1, 2.5] `integers` falls at the
    // second item and `numbers` survives, so the array is stored as doubles 1.0 and 2.5.
    bool strings = true, bools = true, integers = true, numbers = true;
    for (const Json& item : array) {
        strings = strings && item.is_string();
        bools = bools && item.is_boolean();
        integers = integers && IsInteger(item);
        numbers = numbers && item.is_number();
    }
    // An empty array has no items to show its type and is stored as int64_t. Integers must be
    // tried before `numbers`, which is true for them as well and would turn them into doubles.
    if (array.empty() || integers) {
        std::vector<int64_t> values;
        for (const Json& item : array)
            values.push_back(item.get<int64_t>());
        list.SetValue(name, values);
    } else if (strings) {
        std::vector<zvcore::UTF16String> values;
        for (const Json& item : array)
            values.push_back(zvcore::UTF8to16(item.get<std::string>()));
        list.SetValue(name, values);
    } else if (bools) {
        std::vector<bool> values;
        for (const Json& item : array)
            values.push_back(item.get<bool>());
        list.SetValue(name, values);
    } else if (numbers) {
        // Also reached by whole numbers when one of them is above the int64_t range; as doubles
        // they are exact only up to 2^53.
        std::vector<double> values;
        for (const Json& item : array)
            values.push_back(item.get<double>());
        list.SetValue(name, values);
    } else {
        return false;
    }
    return true;
}

// Stops at the first member it cannot store and leaves the earlier ones in `list`, so a caller
// that needs all or nothing must pass a scratch list, as JSONConvert's FromJSON does.
bool FillList(PropList& list, const Json& object)
{
    for (const auto& [name, value] : object.items()) {
        if (value.is_object()) {
            PropList* sub = list.NewSubList(name);
            if (!sub || !FillList(*sub, value))
                return false;
        } else if (value.is_array()) {
            if (!PutArray(list, name, value))
                return false;
        } else if (value.is_string()) {
            // JSON has one string type, so a property that was kPropertyType_String when written
            // comes back as a UTF-16 string.
            list.SetValue(name, zvcore::UTF8to16(value.get<std::string>()));
        } else if (value.is_boolean()) {
            list.SetValue(name, value.get<bool>());
        } else if (IsInteger(value)) {
            // The narrower integer types are not restored: an Int32 holding 5 is written as 5 and
            // comes back as Int64.
            list.SetValue(name, value.get<int64_t>());
        } else if (value.is_number_unsigned()) {
            // Reached only by values above the int64_t maximum, because IsInteger has taken the
            // rest.
            list.SetValue(name, value.get<uint64_t>());
        } else if (value.is_number()) {
            list.SetValue(name, value.get<double>());
        }
        // null: nothing to keep
    }
    return true;
}

// Works for item types the JSON library takes as they are. UTF-16 strings need converting and
// floating-point items need Finite, so ObjectOf handles those arrays itself.
template <typename T>
Json ArrayOf(const PropList& list, const std::string& name)
{
    std::vector<T> values;
    list.GetValue(name, values);
    Json array = Json::array();
    for (const T& value : values)
        array.push_back(value);
    return array;
}

// A float is widened on the way in, so 0.1f is written as 0.10000000149011612. Non-finite values
// become null, which FillList skips when it is a member's value.
Json Finite(double value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

// Walks the names in the order the list gives them, and OrderedJson keeps that order in the
// output.
Json ObjectOf(const PropList& list)
{
    using namespace zvcore::proplist;
    Json object = Json::object();
    std::vector<std::string> names;
    list.GetPropertyNames(names);
    for (const std::string& name : names) {
        // Creates the member as null before its type is known. The reference holds for this pass
        // only, since adding a further member may move the existing ones.
        Json& out = object[name];
        switch (list.GetPropertyType(name)) {
        case kPropertyType_PropList:
            // The dereference relies on GetSubList returning a list for every name whose type is
            // kPropertyType_PropList.
            out = ObjectOf(*list.GetSubList(name));
            break;
        case kPropertyType_UTF16String: {
            zvcore::UTF16String value;
            list.GetValue(name, value);
            out = zvcore::UTF16to8(value);
            break;
        }
        case kPropertyType_String: {
            std::string value;
            list.GetValue(name, value);
            out = value;
            break;
        }
        case kPropertyType_Bool: {
            bool value = false;
            list.GetValue(name, value);
            out = value;
            break;
        }
        case kPropertyType_UInt16: {
            uint16_t value = 0;
            list.GetValue(name, value);
            out = value;
            break;
        }
        case kPropertyType_Int32: {
            int32_t value = 0;
            list.GetValue(name, value);
            out = value;
            break;
        }
        case kPropertyType_UInt32: {
            uint32_t value = 0;
            list.GetValue(name, value);
            out = value;
            break;
        }
        case kPropertyType_Int64: {
            int64_t value = 0;
            list.GetValue(name, value);
            out = value;
            break;
        }
        case kPropertyType_UInt64: {
            uint64_t value = 0;
            list.GetValue(name, value);
            out = value;
            break;
        }
        case kPropertyType_Float: {
            float value = 0.0f;
            list.GetValue(name, value);
            out = Finite(value);
            break;
        }
        case kPropertyType_Double: {
            double value = 0.0;
            list.GetValue(name, value);
            out = Finite(value);
            break;
        }
        // Binary data becomes an array of numbers: the bytes 01 FF give [1,255]. Nothing marks it
        // as binary, so PutArray reads it back as an int64_t array.
        case kPropertyType_Data: {
            PropList::Bytes value;
            list.GetValue(name, value);
            out = Json::array();
            for (uint8_t byte : value)
                out.push_back(byte);
            break;
        }
        case kPropertyType_UTF16StringArray: {
            std::vector<zvcore::UTF16String> values;
            list.GetValue(name, values);
            out = Json::array();
            for (const zvcore::UTF16String& value : values)
                out.push_back(zvcore::UTF16to8(value));
            break;
        }
        case kPropertyType_StringArray:
            out = ArrayOf<std::string>(list, name);
            break;
        case kPropertyType_BoolArray:
            out = ArrayOf<bool>(list, name);
            break;
        case kPropertyType_UInt16Array:
            out = ArrayOf<uint16_t>(list, name);
            break;
        case kPropertyType_Int32Array:
            out = ArrayOf<int32_t>(list, name);
            break;
        case kPropertyType_UInt32Array:
            out = ArrayOf<uint32_t>(list, name);
            break;
        case kPropertyType_Int64Array:
            out = ArrayOf<int64_t>(list, name);
            break;
        case kPropertyType_UInt64Array:
            out = ArrayOf<uint64_t>(list, name);
            break;
        case kPropertyType_FloatArray: {
            std::vector<float> values;
            list.GetValue(name, values);
            out = Json::array();
            for (float value : values)
                out.push_back(Finite(value));
            break;
        }
        case kPropertyType_DoubleArray: {
            std::vector<double> values;
            list.GetValue(name, values);
            out = Json::array();
            for (double value : values)
                out.push_back(Finite(value));
            break;
        }
        // A type without a case leaves the null made above, so the name still appears in the
        // output.
        default:
            break;
        }
    }
    return object;
}

} // namespace

OrderedJson PropListToJsonForm(const PropList& list) { return ObjectOf(list); }

// The type test comes first because FillList walks its argument as named members, which other JSON
// values do not have.
bool PropListFromJsonForm(const OrderedJson& object, PropList& list) { return object.is_object() && FillList(list, object); }

// Reports every refusal by throwing: std::length_error for size, TooDeep for nesting and the
// library's own exception for bad syntax. Callers need a handler.
OrderedJson ParseBoundedJson(const std::string& text)
{
    if (text.size() > kMaxJSONLength)
        throw std::length_error("too long");
    // Refused while it is read, before a deep tree is built.
    const Json::parser_callback_t depthCheck = [](int depth, Json::parse_event_t event, Json&) {
        // The library passes depth 0 for the outermost container, so kMaxJSONDepth levels are
        // allowed. With a limit of 2, [[1]] would pass and [[[1]]] would be refused at its third
        // bracket. Scalars are not counted.
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaxJSONDepth)
            throw TooDeep();
        // True keeps the value; false would silently drop it from the tree.
        return true;
    };
    return Json::parse(text, depthCheck);
}

} // namespace zvcore::serialization
