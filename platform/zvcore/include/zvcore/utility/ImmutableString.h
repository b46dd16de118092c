#pragma once
// Immutable 8-bit text for constant keys (property names, identifiers): copied by reference, never
// changed after it is made, with its hash computed once. Copies share one buffer, so keys may be
// passed around and stored in many places for the cost of a pointer. Equal texts compare equal
// whether or not they share a buffer. Safe to copy and read on any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zvcore::utility {

class ImmutableString {
public:
    /// The empty text.
    ImmutableString();
    ImmutableString(const char* text);
    ImmutableString(std::string_view text);
    ImmutableString(const std::string& text);

    const std::string& str() const;
    const char* c_str() const { return str().c_str(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }
    std::size_t hash() const;
    operator std::string_view() const { return str(); }

    friend bool operator==(const ImmutableString& a, const ImmutableString& b);
    friend bool operator!=(const ImmutableString& a, const ImmutableString& b) { return !(a == b); }
    /// Byte order of the texts.
    friend bool operator<(const ImmutableString& a, const ImmutableString& b) { return a.str() < b.str(); }

private:
    struct Rep;
    static const std::shared_ptr<const Rep>& Empty();
    std::shared_ptr<const Rep> rep_;
};

} // namespace zvcore::utility

template <>
struct std::hash<zvcore::utility::ImmutableString> {
    std::size_t operator()(const zvcore::utility::ImmutableString& s) const noexcept { return s.hash(); }
};
