#pragma once
// Value types of items: PropertyType<V> describes a value handed to scripts (a property, a
// method's result), ParameterType<V> one parameter of a method, setter or constructor. Both are
// small values that an item keeps copies of.
//
// Supported V: bool, int, unsigned int, float, double, zvcore::UTF16String, std::string (8-bit,
// UTF-8), std::basic_string<unsigned char>, boost::intrusive_ptr<C> for any script class C (and
// ScriptObjectPtr), AnonObjectPtr (results only), and std::vector of any of these.
//
// Conversion of an argument (ParameterType<V>::Validate) is strict: a missing argument takes the
// default or fails; a value of another type, an object of another class than the declared one
// (null passes), an int or unsigned that is not finite or out of range once truncated, or a finite
// number a float cannot hold fails with ParameterErrorException naming the parameter, before the
// member runs. Surplus arguments are ignored.

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <boost/intrusive_ptr.hpp>

#include "zvcore/UTF16String.h"
#include "zvscripting/AnonObject.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptObject.h"
#include "zvscripting/ScriptValue.h"

namespace zvscripting {

using ByteString = std::basic_string<unsigned char>;

namespace detail {

template <class T>
struct IsObjectPtr : std::false_type {};
template <class C>
struct IsObjectPtr<boost::intrusive_ptr<C>> : std::bool_constant<std::is_base_of_v<ScriptObjectBase, C>> {};

/// Whether the object is an instance of the class registered under `className` (its C++ class or
/// one derived from it); a class no definition has compares by name.
bool IsObjectOfClass(const ScriptObjectBase& object, const std::string& className);

} // namespace detail

/// Conversion of one value type both ways. FromValue returns null on success, else what was
/// expected.
template <class V, class Enable = void>
struct ValueTraits;

template <>
struct ValueTraits<bool> {
    static void ToValue(bool v, Value& out) { out.SetBool(v); }
    static const char* FromValue(const Value& in, bool& v)
    {
        if (in.GetKind() != Value::Kind::Bool)
            return "a boolean is expected";
        v = in.GetBool();
        return nullptr;
    }
};

template <>
struct ValueTraits<double> {
    static void ToValue(double v, Value& out) { out.SetNumber(v); }
    static const char* FromValue(const Value& in, double& v)
    {
        if (in.GetKind() != Value::Kind::Number)
            return "a number is expected";
        v = in.GetNumber();
        return nullptr;
    }
};

template <>
struct ValueTraits<float> {
    static void ToValue(float v, Value& out) { out.SetNumber(v); }
    static const char* FromValue(const Value& in, float& v)
    {
        if (in.GetKind() != Value::Kind::Number)
            return "a number is expected";
        const double d = in.GetNumber();
        if (std::isfinite(d) && std::isinf(static_cast<float>(d)))
            return "a number a float can hold is expected";
        v = static_cast<float>(d);
        return nullptr;
    }
};

/// int, unsigned int and the other integers: finite numbers, truncated, within the type's range.
template <class I>
struct ValueTraits<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static void ToValue(I v, Value& out) { out.SetNumber(static_cast<double>(v)); }
    static const char* FromValue(const Value& in, I& v)
    {
        if (in.GetKind() != Value::Kind::Number)
            return "a number is expected";
        const double d = in.GetNumber();
        if (!std::isfinite(d))
            return "a finite number is expected";
        const double t = std::trunc(d);
        // The bounds as doubles: the upper one is exclusive, since 2^63 itself does not fit.
        constexpr double low = static_cast<double>(std::numeric_limits<I>::min());
        constexpr double high = static_cast<double>(std::numeric_limits<I>::max()) + 1.0;
        if (t < low || t >= high)
            return "the number is out of range";
        v = static_cast<I>(t);
        return nullptr;
    }
};

template <>
struct ValueTraits<zvcore::UTF16String> {
    static void ToValue(const zvcore::UTF16String& v, Value& out) { out.SetString(v); }
    static const char* FromValue(const Value& in, zvcore::UTF16String& v)
    {
        if (in.GetKind() != Value::Kind::String)
            return "a string is expected";
        v = in.GetString();
        return nullptr;
    }
};

template <>
struct ValueTraits<std::string> {
    static void ToValue(const std::string& v, Value& out) { out.SetString(zvcore::UTF8to16(v)); }
    static const char* FromValue(const Value& in, std::string& v)
    {
        if (in.GetKind() != Value::Kind::String)
            return "a string is expected";
        v = zvcore::UTF16to8(in.GetString());
        return nullptr;
    }
};

template <>
struct ValueTraits<ByteString> {
    static void ToValue(const ByteString& v, Value& out)
    {
        out.SetString(zvcore::UTF8to16(std::string_view(reinterpret_cast<const char*>(v.data()), v.size())));
    }
    static const char* FromValue(const Value& in, ByteString& v)
    {
        if (in.GetKind() != Value::Kind::String)
            return "a string is expected";
        const std::string utf8 = zvcore::UTF16to8(in.GetString());
        v.assign(utf8.begin(), utf8.end());
        return nullptr;
    }
};

template <class C>
struct ValueTraits<boost::intrusive_ptr<C>, std::enable_if_t<std::is_base_of_v<ScriptObjectBase, C>>> {
    static void ToValue(const boost::intrusive_ptr<C>& v, Value& out)
    {
        out.SetObject(Value::ObjectRef(v.get()));
    }
    static const char* FromValue(const Value& in, boost::intrusive_ptr<C>& v)
    {
        if (in.IsNull()) {
            v.reset();
            return nullptr;
        }
        if (in.GetKind() != Value::Kind::Object)
            return "an object is expected";
        C* object = dynamic_cast<C*>(in.GetObject().get());
        if (!object)
            return "an object of another kind is expected";
        v = object;
        return nullptr;
    }
};

template <>
struct ValueTraits<AnonObjectPtr> {
    static void ToValue(const AnonObjectPtr& v, Value& out) { out.SetAnon(v); }
    static const char* FromValue(const Value&, AnonObjectPtr&) { return "a record cannot be taken"; }
};

template <class E>
struct ValueTraits<std::vector<E>> {
    static void ToValue(const std::vector<E>& v, Value& out)
    {
        Value::Array& array = out.SetArray();
        array.resize(v.size());
        for (size_t i = 0; i < v.size(); ++i)
            ValueTraits<E>::ToValue(v[i], array[i]);
    }
    static const char* FromValue(const Value& in, std::vector<E>& v)
    {
        if (in.GetKind() != Value::Kind::Array)
            return "an array is expected";
        const Value::Array& array = in.GetArray();
        std::vector<E> converted(array.size());
        for (size_t i = 0; i < array.size(); ++i) {
            if constexpr (std::is_same_v<E, bool>) {
                bool b = false;
                if (ValueTraits<bool>::FromValue(array[i], b))
                    return "an array of booleans is expected";
                converted[i] = b;
            } else if (const char* problem = ValueTraits<E>::FromValue(array[i], converted[i])) {
                (void)problem;
                return "an array whose elements are of the item's type is expected";
            }
        }
        v = std::move(converted);
        return nullptr;
    }
};

/// What every property type shares.
class PropertyType_Base {
public:
    virtual ~PropertyType_Base() = default;
    /// The script class of the objects it hands out; empty when not named.
    const std::string& GetClassName() const { return className_; }
    /// Whether the objects it hands out pass to the script's ownership.
    bool TransfersOwnership() const { return transfer_; }

protected:
    PropertyType_Base() = default;
    explicit PropertyType_Base(const char* className, bool transfer)
        : className_(className ? className : ""), transfer_(transfer)
    {
    }

private:
    std::string className_;
    bool transfer_ = false;
};

template <class V>
class PropertyType : public PropertyType_Base {
public:
    PropertyType() = default;
    /// For object values: names the class of the objects handed out.
    explicit PropertyType(const char* className)
        requires(detail::IsObjectPtr<V>::value || std::is_same_v<V, std::vector<ScriptObjectPtr>>)
        : PropertyType_Base(className, false)
    {
    }

    /// Stores `value` into the holder and returns the holder.
    Value* Validate(const V& value, Value* holder) const
    {
        ValueTraits<V>::ToValue(value, *holder);
        if (TransfersOwnership())
            MarkOwned(*holder);
        return holder;
    }

protected:
    PropertyType(const char* className, bool transfer) : PropertyType_Base(className, transfer) {}

private:
    static void MarkOwned(Value& value)
    {
        if (value.GetKind() == Value::Kind::Object)
            value.GetObject()->SetObjectOwner(true);
        else if (value.GetKind() == Value::Kind::Array)
            for (Value& element : value.GetArray())
                MarkOwned(element);
    }
};

/// A result whose objects pass to the script's ownership (newly made objects).
template <class V>
class PropertyType_TransferOwnership : public PropertyType<V> {
public:
    explicit PropertyType_TransferOwnership(const char* className = nullptr) : PropertyType<V>(className, true) {}
};

/// What every parameter type shares.
class ParameterType_Base {
public:
    virtual ~ParameterType_Base() = default;
    const std::string& GetName() const { return name_; }
    /// The name errors give: the parameter's name, else "argument N".
    std::string DisplayName(size_t position) const;
    bool HasDefault() const { return hasDefault_; }
    /// The class an object argument must be of; empty for any.
    const std::string& GetClassName() const { return className_; }
    /// Gives a parameter declared without a name one for its errors (a setter's, the property's).
    void NameIfUnnamed(const char* name)
    {
        if (name_.empty() && name)
            name_ = name;
    }

protected:
    ParameterType_Base(const char* name, bool hasDefault, const char* className = nullptr)
        : name_(name ? name : ""), className_(className ? className : ""), hasDefault_(hasDefault)
    {
    }

    /// The argument at `position`, or null when it is missing (absent or undefined).
    static const Value* ArgumentAt(size_t position, const Arguments* arguments)
    {
        if (!arguments || position >= arguments->size() || (*arguments)[position].IsUndefined())
            return nullptr;
        return &(*arguments)[position];
    }

private:
    std::string name_;
    std::string className_;
    bool hasDefault_;
};

template <class V>
class ParameterType : public ParameterType_Base {
public:
    /// A required parameter.
    explicit ParameterType(const char* name) : ParameterType_Base(name, false) {}
    /// An optional parameter and the value it takes when the argument is missing.
    ParameterType(V defaultValue, const char* name) : ParameterType_Base(name, true), default_(std::move(defaultValue)) {}
    /// An object parameter that must be of `className` (or null), required or with a default.
    ParameterType(const char* className, const char* name)
        requires detail::IsObjectPtr<V>::value
        : ParameterType_Base(name, false, className)
    {
    }
    ParameterType(const char* className, const char* name, V defaultValue)
        requires detail::IsObjectPtr<V>::value
        : ParameterType_Base(name, true, className), default_(std::move(defaultValue))
    {
    }

    /// The argument at `position` converted to V; throws ParameterErrorException.
    V Validate(size_t position, const Arguments* arguments) const
    {
        const Value* argument = ArgumentAt(position, arguments);
        if (!argument) {
            if (HasDefault())
                return default_;
            throw ParameterErrorException(DisplayName(position), "the argument is missing");
        }
        V value{};
        if (const char* problem = ValueTraits<V>::FromValue(*argument, value))
            throw ParameterErrorException(DisplayName(position), problem);
        if constexpr (detail::IsObjectPtr<V>::value) {
            if (value && !GetClassName().empty() && !detail::IsObjectOfClass(*value, GetClassName()))
                throw ParameterErrorException(DisplayName(position), "an object of class " + GetClassName() + " is expected");
        }
        return value;
    }

private:
    V default_{};
};

} // namespace zvscripting
