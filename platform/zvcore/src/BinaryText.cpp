/*
 * Converts bytes to base64 text and back through the property list text codec. When either
 * direction returns false, the output argument is left as it was.
 */
#include "zvcore/utility/BinaryText.h"

#include "proplist/PropListText.h"

namespace zvcore::utility {

bool EncodeBinaryDataToUTF8String(const std::uint8_t* data, size_t size, std::string& text)
{
    // Null is accepted with size 0 and gives an empty text.
    if (!data && size != 0)
        return false;
    text = size == 0 ? std::string() : proplist::text::EncodeBase64(data, size);
    return true;
}

bool DecodeBinaryDataFromUTF8String(const std::string& text, std::vector<std::uint8_t>& data)
{
    // Base64 is plain ASCII: any other byte makes the text damaged.
    std::u16string wide;
    wide.reserve(text.size());
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
        // The decoder takes UTF-16, where an ASCII byte keeps its value.
        wide.push_back(char16_t(c));
    }
    std::optional<std::vector<std::uint8_t>> decoded = proplist::text::DecodeBase64(wide);
    if (!decoded)
        return false;
    data = std::move(*decoded);
    return true;
}

} // namespace zvcore::utility
