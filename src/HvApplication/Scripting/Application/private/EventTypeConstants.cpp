#include "Scripting/Application/EventTypeConstants.h"

#include <cctype>

#include "Scripting/Application/TokenSplitting.h"

namespace hsc::dom {

namespace {

std::string UpperCased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string EventTypeConstantName(const std::string& eventType)
{
    SplitTokenState tokens{&eventType, "."};
    if (SplitTokens(tokens) < 2)
        return {};
    SplitNextToken(tokens);
    std::string name = "EVENT";
    while (tokens.position != kSplitTokensUsedUp)
        name += "_" + UpperCased(SplitNextToken(tokens));
    return name;
}

} // namespace hsc::dom
