/*
 * Holds a text that never changes in a reference-counted buffer, with its hash computed once when
 * the buffer is made. Copies share the buffer, and a null pointer counts as empty text.
 */
#include "zvcore/utility/ImmutableString.h"

namespace zvcore::utility {

struct ImmutableString::Rep {
    explicit Rep(std::string_view t) : text(t), hash(std::hash<std::string_view>{}(t)) {}
    const std::string text;
    const std::size_t hash;
};

ImmutableString::ImmutableString() : rep_(Empty()) {}
ImmutableString::ImmutableString(const char* text) : ImmutableString(std::string_view(text ? text : "")) {}
ImmutableString::ImmutableString(const std::string& text) : ImmutableString(std::string_view(text)) {}
ImmutableString::ImmutableString(std::string_view text)
    : rep_(text.empty() ? Empty() : std::make_shared<const Rep>(text))
{
}

const std::string& ImmutableString::str() const { return rep_->text; }
std::size_t ImmutableString::hash() const { return rep_->hash; }

bool operator==(const ImmutableString& a, const ImmutableString& b)
{
    // Cheapest test first: the same buffer settles it, and differing hashes rule equality out.
    // Equal hashes still need the text compared, since different texts can collide.
    return a.rep_ == b.rep_ || (a.rep_->hash == b.rep_->hash && a.rep_->text == b.rep_->text);
}

// Every empty text shares one buffer, so a default-constructed key costs no allocation.
const std::shared_ptr<const ImmutableString::Rep>& ImmutableString::Empty()
{
    static const std::shared_ptr<const Rep> empty = std::make_shared<const Rep>(std::string_view());
    return empty;
}

} // namespace zvcore::utility
