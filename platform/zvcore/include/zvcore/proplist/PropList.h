#pragma once
// Property lists: named, typed values and named sub-lists, nested to any depth.
//
// Keys are 8-bit strings (UTF-8 by convention; any bytes are kept). Every value has one type, set
// by the `SetValue` overload that stored it. It reads back through the `GetValue` overload of that
// type, and a number (or an array of numbers) also through that of any other numeric type it
// converts to without loss: a list that went through a form keeping fewer types (64-bit integers
// and doubles) reads as it was written. A get returns false, leaving its argument alone, when the
// key is missing, holds another kind of value (text, bool, bytes, a list), or a number the asked
// type cannot hold exactly. Setting a key that exists replaces its value (and type) in place.
// Names keep the order in which they were first set. Copies are deep.
//
// Equality: the same keys (in any order), each of the same type with an equal value; floating
// values compare with ==, except that NaN equals NaN; sub-lists and arrays compare item by item.
//
// Sub-lists are owned by their list. `GetSubList` and `NewSubList` hand out pointers that stay
// valid until that key is replaced or removed, or the list is cleared or destroyed.
//
// The file and text forms are in PropListUtils.h. Not thread-safe: one thread at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zvcore/UTF16String.h"

namespace zvcore::proplist {

namespace detail {
struct PropListAccess;
}

/// The type of a value, as `GetPropertyType` reports it. The numbers are stable.
enum PropListPropertyType : int {
    kPropertyType_None = 0, ///< no value under the key
    kPropertyType_UTF16String = 1,
    kPropertyType_String = 2, ///< 8-bit text
    kPropertyType_Bool = 3,
    kPropertyType_Int32 = 4,
    kPropertyType_UInt32 = 5,
    kPropertyType_Int64 = 6,
    kPropertyType_UInt64 = 7,
    kPropertyType_Float = 8,
    kPropertyType_Double = 9,
    kPropertyType_Data = 10, ///< a byte string
    kPropertyType_PropList = 11,
    kPropertyType_UInt16 = 12,
    kPropertyType_UTF16StringArray = 13,
    kPropertyType_StringArray = 14,
    kPropertyType_BoolArray = 15,
    kPropertyType_UInt16Array = 16,
    kPropertyType_Int32Array = 17,
    kPropertyType_UInt32Array = 18,
    kPropertyType_Int64Array = 19,
    kPropertyType_UInt64Array = 20,
    kPropertyType_FloatArray = 21,
    kPropertyType_DoubleArray = 22,
};

class PropList {
public:
    using Bytes = std::vector<std::uint8_t>;

    PropList();
    ~PropList();
    PropList(const PropList& other);
    PropList& operator=(const PropList& other);
    PropList(PropList&& other) noexcept;
    PropList& operator=(PropList&& other) noexcept;

    bool IsEmpty() const;
    bool HasProperty(const std::string& key) const;
    PropListPropertyType GetPropertyType(const std::string& key) const;
    /// Replaces `names` with every key of the list, in the order they were first set.
    void GetPropertyNames(std::vector<std::string>& names) const;
    /// Returns whether the key was there.
    bool RemoveValue(const std::string& key);
    void Clear();

    /// The sub-list under `key`; null when the key is missing or holds another type.
    PropList* GetSubList(const std::string& key);
    const PropList* GetSubList(const std::string& key) const;
    /// Puts a new, empty sub-list under `key`, replacing what the key held, and returns it.
    PropList* NewSubList(const std::string& key);

    void SetValue(const std::string& key, bool value);
    void SetValue(const std::string& key, std::uint16_t value);
    void SetValue(const std::string& key, std::int32_t value);
    void SetValue(const std::string& key, std::uint32_t value);
    void SetValue(const std::string& key, std::int64_t value);
    void SetValue(const std::string& key, std::uint64_t value);
    void SetValue(const std::string& key, float value);
    void SetValue(const std::string& key, double value);
    void SetValue(const std::string& key, const UTF16String& value);
    void SetValue(const std::string& key, const char16_t* value) { SetValue(key, UTF16String(value)); }
    void SetValue(const std::string& key, const std::string& value);
    /// Takes the text without copying it (a large payload).
    void SetValue(const std::string& key, std::string&& value);
    void SetValue(const std::string& key, const char* value) { SetValue(key, std::string(value)); }
    void SetValue(const std::string& key, const Bytes& value);
    void SetValue(const std::string& key, const std::vector<UTF16String>& value);
    void SetValue(const std::string& key, const std::vector<std::string>& value);
    void SetValue(const std::string& key, const std::vector<bool>& value);
    void SetValue(const std::string& key, const std::vector<std::uint16_t>& value);
    void SetValue(const std::string& key, const std::vector<std::int32_t>& value);
    void SetValue(const std::string& key, const std::vector<std::uint32_t>& value);
    void SetValue(const std::string& key, const std::vector<std::int64_t>& value);
    void SetValue(const std::string& key, const std::vector<std::uint64_t>& value);
    void SetValue(const std::string& key, const std::vector<float>& value);
    void SetValue(const std::string& key, const std::vector<double>& value);

    bool GetValue(const std::string& key, bool& value) const;
    bool GetValue(const std::string& key, std::uint16_t& value) const;
    bool GetValue(const std::string& key, std::int32_t& value) const;
    bool GetValue(const std::string& key, std::uint32_t& value) const;
    bool GetValue(const std::string& key, std::int64_t& value) const;
    bool GetValue(const std::string& key, std::uint64_t& value) const;
    bool GetValue(const std::string& key, float& value) const;
    bool GetValue(const std::string& key, double& value) const;
    bool GetValue(const std::string& key, UTF16String& value) const;
    bool GetValue(const std::string& key, std::string& value) const;
    bool GetValue(const std::string& key, Bytes& value) const;
    bool GetValue(const std::string& key, std::vector<UTF16String>& value) const;
    bool GetValue(const std::string& key, std::vector<std::string>& value) const;
    bool GetValue(const std::string& key, std::vector<bool>& value) const;
    bool GetValue(const std::string& key, std::vector<std::uint16_t>& value) const;
    bool GetValue(const std::string& key, std::vector<std::int32_t>& value) const;
    bool GetValue(const std::string& key, std::vector<std::uint32_t>& value) const;
    bool GetValue(const std::string& key, std::vector<std::int64_t>& value) const;
    bool GetValue(const std::string& key, std::vector<std::uint64_t>& value) const;
    bool GetValue(const std::string& key, std::vector<float>& value) const;
    bool GetValue(const std::string& key, std::vector<double>& value) const;

    friend bool operator==(const PropList& a, const PropList& b);
    friend bool operator!=(const PropList& a, const PropList& b) { return !(a == b); }

    /// The storage, defined inside the library only.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
    friend struct detail::PropListAccess;
};

} // namespace zvcore::proplist
