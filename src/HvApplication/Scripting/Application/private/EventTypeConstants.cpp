#include "Scripting/Application/EventTypeConstants.h"

#include <cctype>

#include "Diagnostics/StringTokenizer.h"
#include "zvcore/UTF16String.h"

namespace hsc::dom {

std::string EventTypeConstantName(const std::string& eventType)
{
    // Event types are ASCII names; the console's tokenizer splits them as it splits arguments.
    const zvcore::UTF16String text = zvcore::UTF8to16(eventType);
    app::StringTokenizer tokens(text, u".");
    if (tokens.CountTokens() < 2)
        return {};
    tokens.NextToken();
    std::string name = "EVENT";
    while (!tokens.IsExhausted()) {
        std::string part = zvcore::UTF16to8(tokens.NextToken());
        for (char& c : part)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        name += "_" + part;
    }
    return name;
}

} // namespace hsc::dom
