#pragma once
// JSON values as the foundation passes them around: an object is a map from UTF-8 names to shared
// values, an array a vector of them, text UTF-8; numbers are unsigned or signed 64-bit integers or
// doubles. A value holds one kind; JSONCast of another kind throws boost::bad_any_cast.
//
// The parser refuses (empty result) text that is not JSON, nested deeper than kMaxJSONDepth or
// longer than kMaxJSONLength, so outside text can neither overflow the stack nor take unbounded
// memory.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/any.hpp>

namespace zvcore::proplist {
class PropList;
}

namespace zvcore::serialization {

struct JSONValue;
using JSONValuePtr = std::shared_ptr<JSONValue>;
using JSONObject = std::map<std::string, JSONValuePtr>;
using JSONArray = std::vector<JSONValuePtr>;

struct JSONValue {
    /// JSONObject, JSONArray, std::string, uint64_t, int64_t, double, bool, or empty for null.
    boost::any value;
};

inline constexpr int kMaxJSONDepth = 64;
inline constexpr size_t kMaxJSONLength = size_t(64) << 20;

template <typename T>
JSONValuePtr MakeJSONValue(T value)
{
    auto made = std::make_shared<JSONValue>();
    made->value = std::move(value);
    return made;
}

/// The value as kind T; throws boost::bad_any_cast for another kind or a null pointer.
template <typename T>
const T& JSONCast(const JSONValuePtr& value)
{
    if (!value)
        throw boost::bad_any_cast();
    return boost::any_cast<const T&>(value->value);
}

template <typename T>
bool JSONIs(const JSONValuePtr& value)
{
    return value && value->value.type() == typeid(T);
}

/// The root value of the text; empty when it is not JSON (or too deep or too long).
JSONValuePtr JSONParse(const char* text, size_t length);
JSONValuePtr JSONParse(const char* text);
/// The member; empty when the object has none.
JSONValuePtr GetVariantInObject(const JSONObject& object, const std::string& name);
void AddToObject(JSONObject& object, const std::string& name, JSONValuePtr value);
void AppendToArray(JSONArray& array, JSONValuePtr value);
/// UTF-8 text of the value (indented when `pretty`); non-finite numbers are written as null.
std::string GetJSONUTF8String(const JSONValuePtr& value, bool pretty);

template <typename T>
struct JSONConvert;

/// A property list's JSON form, the one session files keep: an object with a member per key; sub-lists
/// as objects, arrays of one kind as arrays; reading gives UTF-16 text, 64-bit integers and doubles.
template <>
struct JSONConvert<proplist::PropList> {
    static JSONValuePtr ToJSON(const proplist::PropList& list);
    /// False (the list as it was) for a value that is no object or holds what a list cannot.
    static bool FromJSON(const JSONValuePtr& value, proplist::PropList& list);
};

} // namespace zvcore::serialization
