#pragma once
// The values that pass between scripts and the members of script classes, whatever the engine:
// the arguments of a call and the result it writes. Numbers and booleans are held in place, so a
// call with such arguments allocates nothing.

#include <cstddef>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"

namespace zvscripting {

class ScriptObjectBase;
class AnonObject;

/// One script value. Objects are held by a counted reference; arrays hold values.
class Value {
public:
    enum class Kind { Undefined, Null, Bool, Number, String, Object, Anon, Array, Other };
    using ObjectRef = boost::intrusive_ptr<ScriptObjectBase>;
    using AnonRef = boost::intrusive_ptr<AnonObject>;
    using Array = std::vector<Value>;

    Value() = default;
    explicit Value(bool value) : data_(value) {}
    explicit Value(double value) : data_(value) {}
    explicit Value(zvcore::UTF16String value) : data_(std::move(value)) {}
    /// Text, not a boolean (a pointer would otherwise take the bool constructor).
    explicit Value(const char16_t* text) : data_(zvcore::UTF16String(text ? text : u"")) {}
    explicit Value(ObjectRef object);
    explicit Value(AnonRef object);
    explicit Value(Array values) : data_(std::move(values)) {}

    static Value Null();
    /// A script value of a kind no member takes (a function, a plain script object).
    static Value Other();

    Kind GetKind() const { return static_cast<Kind>(data_.index()); }
    bool IsUndefined() const { return GetKind() == Kind::Undefined; }
    bool IsNull() const { return GetKind() == Kind::Null; }

    bool GetBool() const { return std::get<bool>(data_); }
    double GetNumber() const { return std::get<double>(data_); }
    const zvcore::UTF16String& GetString() const { return std::get<zvcore::UTF16String>(data_); }
    const ObjectRef& GetObject() const { return std::get<ObjectRef>(data_); }
    const AnonRef& GetAnon() const { return std::get<AnonRef>(data_); }
    const Array& GetArray() const { return std::get<Array>(data_); }
    Array& GetArray() { return std::get<Array>(data_); }

    void SetUndefined() { data_ = Undefined{}; }
    void SetNull() { data_ = NullTag{}; }
    void SetBool(bool value) { data_ = value; }
    void SetNumber(double value) { data_ = value; }
    void SetString(zvcore::UTF16String value) { data_ = std::move(value); }
    /// A null reference is stored as Null.
    void SetObject(ObjectRef object);
    void SetAnon(AnonRef object);
    Array& SetArray() { return data_.emplace<Array>(); }

private:
    struct Undefined {};
    struct NullTag {};
    struct OtherTag {};
    // In the order of Kind.
    std::variant<Undefined, NullTag, bool, double, zvcore::UTF16String, ObjectRef, AnonRef, Array, OtherTag> data_;
};

/// The arguments of one call, by position from 0.
using Arguments = boost::container::small_vector<Value, 4>;

} // namespace zvscripting
