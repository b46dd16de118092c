/*
 * Stores typed values under string keys, in the order the keys were first set. The entries vector
 * holds the data and the index maps each key to its position there, so every change has to keep
 * the two in step. Setting stores the value with its exact type; reading accepts that type or a
 * lossless numeric conversion. Sublists are owned by their parent and are copied and compared in
 * depth.
 */
#include "zvcore/proplist/PropList.h"

#include <cmath>
#include <type_traits>

#include "PropListImpl.h"
#include "zvcore/utility/ExactConversion.h"

namespace zvcore::proplist {

namespace {

Value Clone(const Value& v)
{
    // The copy constructor of PropList calls Clone for each of its values, so nested lists are
    // copied at every depth and share nothing. The pointer must not be null.
    if (const auto* sub = std::get_if<std::unique_ptr<PropList>>(&v))
        return std::make_unique<PropList>(**sub);
    return std::visit(
        [](const auto& x) -> Value {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::unique_ptr<PropList>>)
                return Value(); // handled above
            else
                return Value(x);
        },
        v);
}

template <class T>
bool Same(const T& a, const T& b)
{
    // NaN differs from itself under ==; counting two NaNs as the same lets a list equal its own
    // copy.
    if constexpr (std::is_floating_point_v<T>)
        return a == b || (std::isnan(a) && std::isnan(b));
    else
        return a == b;
}

template <class T>
bool Same(const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!Same<T>(a[i], b[i]))
            return false;
    return true;
}

bool SameValue(const Value& a, const Value& b)
{
    // The stored types must match as well: an int32 1 and an int64 1 are different values here,
    // although GetValue could read either as the other. The check also ensures that std::get below
    // finds the right alternative.
    if (a.index() != b.index())
        return false;
    return std::visit(
        [&b](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b);
            if constexpr (std::is_same_v<T, std::unique_ptr<PropList>>)
                return *x == *y;
            else if constexpr (std::is_same_v<T, std::monostate>)
                return true;
            else
                return Same(x, y);
        },
        a);
}

/// A stored number, or array of numbers, read as another numeric type: only when every value
/// converts without loss.
template <class T>
bool Converted(const Value& v, T& out)
{
    return std::visit(
        [&out](const auto& x) -> bool {
            using S = std::decay_t<decltype(x)>;
            if constexpr (zvcore::utility::kIsExactNumber<T> && zvcore::utility::kIsExactNumber<S>) {
                return zvcore::utility::ConvertExactly(x, out);
            } else if constexpr (requires { typename T::value_type; typename S::value_type; }) {
                using TE = typename T::value_type;
                using SE = typename S::value_type;
                // Byte strings are data, not numbers.
                if constexpr (std::is_same_v<T, std::vector<TE>> && std::is_same_v<S, std::vector<SE>> &&
                              zvcore::utility::kIsExactNumber<TE> && zvcore::utility::kIsExactNumber<SE> &&
                              !std::is_same_v<T, PropList::Bytes> && !std::is_same_v<S, PropList::Bytes>) {
                    // Elements go into a temporary first, so one that does not convert leaves the
                    // caller's array untouched, even if those before it did.
                    T converted(x.size());
                    for (size_t i = 0; i < x.size(); ++i)
                        if (!zvcore::utility::ConvertExactly(x[i], converted[i]))
                            return false;
                    out = std::move(converted);
                    return true;
                } else {
                    // Strings, byte strings and arrays of strings end here; they are read back
                    // only as the type they were stored with.
                    return false;
                }
            } else {
                // A single number is not read as an array of one, nor an array as a number.
                return false;
            }
        },
        v);
}

template <class T>
bool Get(const PropList::Impl& impl, const std::string& key, T& out)
{
    const Value* v = impl.Find(key);
    if (!v)
        return false;
    // The exact type is tried first and simply copied. False can mean either a missing key or a
    // value that does not fit the requested type, and HasProperty tells them apart.
    if (const T* x = std::get_if<T>(v)) {
        out = *x;
        return true;
    }
    return Converted(*v, out);
}

} // namespace

void PropList::Impl::Set(const std::string& key, Value value)
{
    auto it = index.find(key);
    if (it != index.end()) {
        // Replacing a value, even with one of another type, keeps the key's place in the order.
        entries[it->second].value = std::move(value);
        return;
    }
    // The size before the push is the position the new entry will get.
    index.emplace(key, entries.size());
    entries.push_back(Entry{key, std::move(value)});
}

PropList::PropList() : impl_(std::make_unique<Impl>()) {}
PropList::~PropList() = default;

PropList::PropList(const PropList& other) : impl_(std::make_unique<Impl>())
{
    impl_->entries.reserve(other.impl_->entries.size());
    for (const Impl::Entry& e : other.impl_->entries)
        impl_->entries.push_back(Impl::Entry{e.key, Clone(e.value)});
    // The entries were copied in the same order, so the positions in the other index hold here
    // too.
    impl_->index = other.impl_->index;
}

PropList& PropList::operator=(const PropList& other)
{
    if (this != &other) {
        // Copying before the swap leaves this list unchanged if the copy throws. It also allows
        // assigning from one of its own sublists, since the old contents go only when the
        // temporary does.
        PropList copy(other);
        std::swap(impl_, copy.impl_);
    }
    return *this;
}

// A moved-from list is empty and still usable.
PropList::PropList(PropList&& other) noexcept : impl_(std::make_unique<Impl>())
{
    std::swap(impl_, other.impl_);
}

PropList& PropList::operator=(PropList&& other) noexcept
{
    if (this != &other) {
        std::swap(impl_, other.impl_);
        other.Clear();
    }
    return *this;
}

bool PropList::IsEmpty() const { return impl_->entries.empty(); }

bool PropList::HasProperty(const std::string& key) const { return impl_->Find(key) != nullptr; }

PropListPropertyType PropList::GetPropertyType(const std::string& key) const
{
    const Value* v = impl_->Find(key);
    // The cast relies on the property type constants having the same order as the alternatives of
    // Value. A type added to one must be added at the same place in the other.
    return v ? static_cast<PropListPropertyType>(v->index()) : kPropertyType_None;
}

void PropList::GetPropertyNames(std::vector<std::string>& names) const
{
    names.clear();
    names.reserve(impl_->entries.size());
    for (const Impl::Entry& e : impl_->entries)
        names.push_back(e.key);
}

bool PropList::RemoveValue(const std::string& key)
{
    auto it = impl_->index.find(key);
    if (it == impl_->index.end())
        return false;
    // The position is saved because erasing the index entry invalidates the iterator.
    size_t at = it->second;
    impl_->entries.erase(impl_->entries.begin() + static_cast<std::ptrdiff_t>(at));
    impl_->index.erase(it);
    // Entries behind the gap have moved down by one. With a, b, c at 0, 1, 2, removing b leaves a
    // at 0 and must change c to 1. The cost grows with the size of the list.
    for (auto& [k, i] : impl_->index)
        if (i > at)
            --i;
    return true;
}

void PropList::Clear()
{
    impl_->entries.clear();
    impl_->index.clear();
}

PropList* PropList::GetSubList(const std::string& key)
{
    const Value* v = impl_->Find(key);
    const auto* sub = v ? std::get_if<std::unique_ptr<PropList>>(v) : nullptr;
    // The parent still owns the list returned. The pointer is good until the key is set again or
    // removed, or the parent is cleared or destroyed.
    return sub ? sub->get() : nullptr;
}

const PropList* PropList::GetSubList(const std::string& key) const
{
    // The cast is sound because the other overload only looks the key up and changes nothing.
    return const_cast<PropList*>(this)->GetSubList(key);
}

PropList* PropList::NewSubList(const std::string& key)
{
    auto sub = std::make_unique<PropList>();
    // Taken before ownership moves into the entry. The sublist stays at this address when the
    // entries vector grows, but setting a key that already held a sublist destroys the old one.
    PropList* raw = sub.get();
    impl_->Set(key, std::move(sub));
    return raw;
}

// Each use defines a SetValue and GetValue pair for one type. This form takes small types by
// value, the next takes strings and arrays by reference. A type used here must also be an
// alternative of Value.
#define HV_PROPLIST_VALUE_TYPE(T)                                                                  \
    void PropList::SetValue(const std::string& key, T value) { impl_->Set(key, Value(value)); }   \
    bool PropList::GetValue(const std::string& key, T& value) const { return Get(*impl_, key, value); }

#define HV_PROPLIST_REF_TYPE(T)                                                                    \
    void PropList::SetValue(const std::string& key, const T& value) { impl_->Set(key, Value(value)); } \
    bool PropList::GetValue(const std::string& key, T& value) const { return Get(*impl_, key, value); }

HV_PROPLIST_VALUE_TYPE(bool)
HV_PROPLIST_VALUE_TYPE(std::uint16_t)
HV_PROPLIST_VALUE_TYPE(std::int32_t)
HV_PROPLIST_VALUE_TYPE(std::uint32_t)
HV_PROPLIST_VALUE_TYPE(std::int64_t)
HV_PROPLIST_VALUE_TYPE(std::uint64_t)
HV_PROPLIST_VALUE_TYPE(float)
HV_PROPLIST_VALUE_TYPE(double)
HV_PROPLIST_REF_TYPE(UTF16String)
HV_PROPLIST_REF_TYPE(std::string)
HV_PROPLIST_REF_TYPE(Bytes)
HV_PROPLIST_REF_TYPE(std::vector<UTF16String>)
HV_PROPLIST_REF_TYPE(std::vector<std::string>)
HV_PROPLIST_REF_TYPE(std::vector<bool>)
HV_PROPLIST_REF_TYPE(std::vector<std::uint16_t>)
HV_PROPLIST_REF_TYPE(std::vector<std::int32_t>)
HV_PROPLIST_REF_TYPE(std::vector<std::uint32_t>)
HV_PROPLIST_REF_TYPE(std::vector<std::int64_t>)
HV_PROPLIST_REF_TYPE(std::vector<std::uint64_t>)
HV_PROPLIST_REF_TYPE(std::vector<float>)
HV_PROPLIST_REF_TYPE(std::vector<double>)

#undef HV_PROPLIST_VALUE_TYPE
#undef HV_PROPLIST_REF_TYPE

void PropList::SetValue(const std::string& key, std::string&& value) { impl_->Set(key, Value(std::move(value))); }

bool operator==(const PropList& a, const PropList& b)
{
    const PropList::Impl& x = detail::PropListAccess::Of(a);
    const PropList::Impl& y = detail::PropListAccess::Of(b);
    // Order does not count: {a, b} equals {b, a} if the values match. As keys are unique, equal
    // sizes and finding each key of one list in the other are enough, with no second pass the
    // other way.
    if (x.entries.size() != y.entries.size())
        return false;
    for (const auto& e : x.entries) {
        const Value* other = y.Find(e.key);
        if (!other || !SameValue(e.value, *other))
            return false;
    }
    return true;
}

} // namespace zvcore::proplist
