/*
 * Builds upper-case constant names from dotted event types with the splitter of TokenSplitting.h,
 * giving an empty name when too few tokens come before the first empty one.
 */
#include "Scripting/Application/EventTypeConstants.h"

#include <cctype>

#include "Scripting/Application/TokenSplitting.h"

namespace hsc::dom {

namespace {

std::string UpperCased(std::string text)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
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
    // The first token is dropped: "QencPresetsEvent.RequestPresets.Success" gives
    // "EVENT_REQUESTPRESETS_SUCCESS".
    SplitNextToken(tokens);
    std::string name = "EVENT";
    while (tokens.position != kSplitTokensUsedUp)
        name += "_" + UpperCased(SplitNextToken(tokens));
    return name;
}

std::string OperationOutcomeConstantName(const std::string& eventType)
{
    const SplitTokenState tokens{&eventType, "."};
    if (SplitTokens(tokens) < 3)
        return {};
    std::string operation, outcome;
    // Later tokens are ignored: "A.B.C.D" gives "EVENT_B_C".
    SplitTokenAt(tokens, operation, 1);
    SplitTokenAt(tokens, outcome, 2);
    return "EVENT_" + UpperCased(operation) + "_" + UpperCased(outcome);
}

} // namespace hsc::dom
