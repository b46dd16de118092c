/*
 * Gives script failures their wording and type. A type alone brings its fixed phrase, a text alone
 * counts as a general failure, and the two together are kept as given. A parameter error composes
 * its text first, then hands it to the base with the invalid-parameter type.
 */
#include "zvscripting/ScriptException.h"

namespace zvscripting {

const char* GetExceptionString(ScriptExceptionType type)
{
    switch (type) {
    case kScriptException_Failed: return "the operation failed";
    case kScriptException_InvalidParameter: return "invalid parameter";
    case kScriptException_InvalidObject: return "invalid object";
    case kScriptException_NotImplemented: return "not implemented";
    case kScriptException_AccessDenied: return "access denied";
    case kScriptException_NotFound: return "the file or folder does not exist";
    case kScriptException_Busy: return "the document is busy";
    case kScriptException_InvalidValue: return "invalid value";
    case kScriptException_Unusable: return "the object or name cannot be used here";
    case kScriptException_WrongExtension: return "the file name's extension does not fit the format";
    case kScriptException_Unsupported: return "not supported";
    case kScriptException_MainThreadFailure: return "the operation failed on the main thread";
    case kScriptException_OutOfRange: return "value out of range";
    case kScriptException_NoResponse: return "the main thread did not respond in time";
    case kScriptException_TimeLimit: return "time limit reached";
    case kScriptException_OutOfMemory: return "out of memory";
    case kScriptException_NotAvailable: return "not available";
    }
    // The switch has no default, so a value outside the listed ones ends here and the caller still
    // gets a usable string.
    return "script error";
}

ScriptException::ScriptException(ScriptExceptionType type) : std::runtime_error(GetExceptionString(type)), type_(type) {}

ScriptException::ScriptException(const std::string& text) : std::runtime_error(text), type_(kScriptException_Failed) {}

// A null text becomes an empty one, because building std::runtime_error from a null pointer is
// undefined.
ScriptException::ScriptException(const char* text)
    : std::runtime_error(text ? text : ""), type_(kScriptException_Failed)
{
}

ScriptException::ScriptException(ScriptExceptionType type, const std::string& text)
    : std::runtime_error(text), type_(type)
{
}

namespace {

// Parameter `width` with problem `too small` gives: invalid parameter "width": too small. With an
// empty problem the text ends at the closing quote.
std::string ParameterText(const std::string& parameter, const std::string& problem)
{
    std::string text = GetExceptionString(kScriptException_InvalidParameter);
    text += " \"" + parameter + "\"";
    if (!problem.empty())
        text += ": " + problem;
    return text;
}

} // namespace

// The base is built before parameter_, so the text is made from the argument, not from the member.
ParameterErrorException::ParameterErrorException(const std::string& parameter, const std::string& problem)
    : ScriptException(kScriptException_InvalidParameter, ParameterText(parameter, problem)), parameter_(parameter)
{
}

} // namespace zvscripting
