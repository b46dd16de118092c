// The writer of the property-list text form (described in PropListUtils.h).

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "PropListForm.h"
#include "PropListImpl.h"
#include "PropListText.h"
#include "PropListWriter.h"
#include "zvcore/proplist/PropListUtils.h"

namespace zvcore::proplist::utils {

namespace {

// Lets WriteEntry tell at compile time whether a stored alternative is an array. The partial
// specialisation below matches std::vector with any item type; WriteEntry then takes
// PropList::Bytes out again, so that binary data becomes one base64 scalar instead of an item per
// byte.
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

/// The attributes and the content of one scalar.
struct Scalar {
    std::string attributes;
    std::string content;
};

// std::to_chars ignores the locale, so the decimal point stays a dot on every machine. 64
// characters hold the longest 64-bit integer (20) and the shortest form of a double (at most 24);
// an error would give an empty string.
template <class T>
std::string NumberText(T value)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ec == std::errc() ? end : buf);
}

// Infinities take the first path and become "inf" or "-inf". A NaN has many bit patterns and its
// text shows none of them, so the pattern goes into an attribute: the float pattern 0x7fc00000
// gives bits="7fc00000". Bits must be an unsigned type as wide as F.
template <class F, class Bits>
Scalar FloatScalar(F value)
{
    if (!std::isnan(value))
        return {{}, NumberText(value)}; // the shortest form that reads back exactly
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    char hex[32];
    // The width is two digits per byte, zero-padded: 8 for a float, 16 for a double. The longest
    // result is 24 characters and the terminator, which fits in 32.
    std::snprintf(hex, sizeof hex, " bits=\"%0*llx\"", static_cast<int>(sizeof(Bits) * 2),
                  static_cast<unsigned long long>(bits));
    return {hex, "nan"};
}

// Just one of the two inputs is used: utf8 when the text is carriable, otherwise raw. The caller
// may therefore leave the other one empty or null.
Scalar TextScalar(std::string_view utf8, const std::uint8_t* raw, size_t rawSize, bool carriable)
{
    Scalar s;
    if (carriable) {
        text::AppendEscapedContent(s.content, utf8);
    } else {
        s.attributes = " enc=\"base64\"";
        s.content = text::EncodeBase64(raw, rawSize);
    }
    return s;
}

// Text that XML cannot carry is saved as its UTF-16 code units, low byte first whatever the
// machine's byte order, and not converted to UTF-8. The unit 0xD800, for example, becomes the
// bytes 00 D8.
Scalar MakeScalar(const UTF16String& v)
{
    if (text::IsXmlText(std::u16string_view(v))) {
        std::string utf8 = UTF16to8(v);
        return TextScalar(utf8, nullptr, 0, true);
    }
    std::vector<std::uint8_t> le;
    le.reserve(v.size() * 2);
    for (char16_t c : v) {
        le.push_back(static_cast<std::uint8_t>(c & 0xFF));
        le.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return TextScalar({}, le.data(), le.size(), false);
}

// Used for the items of string arrays; WriteEntry writes a lone string itself to avoid this extra
// copy.
Scalar MakeScalar(const std::string& v)
{
    return TextScalar(v, reinterpret_cast<const std::uint8_t*>(v.data()), v.size(), text::IsXmlText(std::string_view(v)));
}

// As a non-template exact match this wins over the integral template below, which would otherwise
// take bool too, and std::to_chars does not accept bool.
Scalar MakeScalar(bool v) { return {{}, v ? "true" : "false"}; }
Scalar MakeScalar(float v) { return FloatScalar<float, std::uint32_t>(v); }
Scalar MakeScalar(double v) { return FloatScalar<double, std::uint64_t>(v); }
Scalar MakeScalar(const PropList::Bytes& v) { return {{}, text::EncodeBase64(v.data(), v.size())}; }
template <class T>
std::enable_if_t<std::is_integral_v<T>, Scalar> MakeScalar(T v)
{
    return {{}, NumberText(v)};
}

// The text being written, handed in pieces to `sink` when there is one, so that a large list
// is never held whole.
struct Output {
    std::string text;
    // Borrowed, so it must outlive the Output. When null, Pass does nothing and the whole text
    // collects in `text`.
    const std::function<void(std::string_view)>* sink = nullptr;

    static constexpr size_t kPiece = size_t(1) << 16;

    // The threshold is a minimum, not a maximum: a single long array or base64 value can make a
    // piece far larger than kPiece. The view given to the sink ends with the clear, so a sink that
    // needs the characters later must copy them.
    void Pass()
    {
        if (sink && text.size() >= kPiece) {
            (*sink)(text);
            text.clear();
        }
    }
    // Escaped content of any length, passed on as it grows.
    void EscapedContent(std::string_view utf8)
    {
        // 150000 bytes go out as parts of 65536, 65536 and 18928. The cut counts bytes and can
        // fall inside a multi-byte character, so the escaping must not depend on seeing whole
        // characters.
        while (!utf8.empty()) {
            const std::string_view part = utf8.substr(0, kPiece);
            text::AppendEscapedContent(text, part);
            utf8.remove_prefix(part.size());
            Pass();
        }
    }
};

void Indent(std::string& out, int depth) { out.append(static_cast<size_t>(depth) * 2, ' '); }

// A key that XML cannot carry goes out as base64 under the other attribute name, `kb`, which tells
// a reader which decoding to use.
void AppendKey(std::string& out, const std::string& key)
{
    if (text::IsXmlText(std::string_view(key))) {
        out += " k=\"";
        text::AppendEscapedAttribute(out, key);
    } else {
        out += " kb=\"";
        out += text::EncodeBase64(key);
    }
    out += '"';
}

// Declared ahead because WriteEntry and WriteEntries call each other for nested lists.
void WriteEntries(Output& output, const PropList& list, int depth);

void WriteEntry(Output& output, const std::string& key, const Value& value, int depth)
{
    // This refers to the buffer itself, so it stays usable after a Pass in a nested call has
    // handed the text on and cleared it.
    std::string& out = output.text;
    // The cast relies on the alternatives of Value standing in the same order as the
    // PropListPropertyType codes. Reordering either one would write wrong element names.
    auto type = static_cast<PropListPropertyType>(value.index());
    Indent(out, depth);
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, std::unique_ptr<PropList>>) {
                out += '<';
                out += form::kList;
                AppendKey(out, key);
                if (v->IsEmpty()) {
                    out += "/>\n";
                    return;
                }
                out += ">\n";
                WriteEntries(output, *v, depth + 1);
                Indent(out, depth);
                out += "</";
                out += form::kList;
                out += ">\n";
            } else if constexpr (IsVector<T>::value && !std::is_same_v<T, PropList::Bytes>) {
                out += '<';
                out += form::kArray;
                AppendKey(out, key);
                // The item type stands on the array element, so an empty array keeps its type
                // although it has no items to show it.
                out += " of=\"";
                out += form::ScalarName(form::ItemType(type));
                out += '"';
                if (v.empty()) {
                    out += "/>\n";
                    return;
                }
                out += '>';
                for (const auto& item : v) {
                    // The cast matters for std::vector<bool>, whose items are proxy objects; it
                    // turns them into a real bool so that the right overload is chosen.
                    Scalar s = MakeScalar(static_cast<typename T::value_type>(item));
                    out += "<v";
                    out += s.attributes;
                    out += '>';
                    out += s.content;
                    out += "</v>";
                }
                out += "</";
                out += form::kArray;
                out += ">\n";
            } else if constexpr (std::is_same_v<T, std::string>) {
                // Text is escaped straight into the output: a payload may be large.
                std::string_view name = form::ScalarName(type);
                const bool carriable = text::IsXmlText(std::string_view(v));
                out += '<';
                out += name;
                AppendKey(out, key);
                if (carriable) {
                    out += '>';
                    // This can call the sink in the middle of the element, after the opening tag
                    // has been written. The base64 branch encodes the value whole.
                    output.EscapedContent(v);
                } else {
                    out += " enc=\"base64\">";
                    out += text::EncodeBase64(reinterpret_cast<const std::uint8_t*>(v.data()), v.size());
                }
                output.text += "</";
                output.text += name;
                output.text += ">\n";
            } else {
                std::string_view name = form::ScalarName(type);
                Scalar s = MakeScalar(v);
                out += '<';
                out += name;
                AppendKey(out, key);
                out += s.attributes;
                out += '>';
                out += s.content;
                out += "</";
                out += name;
                out += ">\n";
            }
        },
        value);
}

// Passing on after each entry, at every depth, bounds what is buffered by the size of an entry and
// not of the list.
void WriteEntries(Output& output, const PropList& list, int depth)
{
    for (const auto& e : detail::PropListAccess::Of(list).entries) {
        WriteEntry(output, e.key, e.value, depth);
        output.Pass();
    }
}

void Write(const PropList& list, Output& output)
{
    std::string& out = output.text;
    out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<";
    out += form::kRoot;
    out += " version=\"";
    out += form::kVersion;
    out += "\">\n";
    WriteEntries(output, list, 1);
    output.text += "</";
    output.text += form::kRoot;
    output.text += ">\n";
}

} // namespace

// The result is built aside and moved in at the end, so `text` keeps its old value if writing
// throws.
void WritePropList(const PropList& list, std::string& text)
{
    Output output;
    Write(list, output);
    text = std::move(output.text);
}

void WritePropList(const PropList& list, const std::function<void(std::string_view)>& sink)
{
    Output output;
    output.sink = &sink;
    Write(list, output);
    // Hands over the rest that stayed below kPiece, which includes the closing root tag.
    if (!output.text.empty())
        sink(output.text);
}

} // namespace zvcore::proplist::utils
