#pragma once
// The errors a script sees. A member of a script class throws ScriptException (or
// ParameterErrorException); the engine turns it into a script error with the same text. Any other
// std::exception thrown by a member reaches the script as the text of type 16.

#include <stdexcept>
#include <string>

namespace zvscripting {

/// The numbered script errors. The numbers are stable; each has a text (GetExceptionString).
enum ScriptExceptionType : int {
    kScriptException_Failed = 1,              ///< the operation failed
    kScriptException_InvalidParameter = 2,    ///< an argument the member cannot take
    kScriptException_InvalidObject = 3,       ///< the object no longer stands for anything
    kScriptException_NotImplemented = 4,
    kScriptException_AccessDenied = 5,
    kScriptException_NotFound = 6,            ///< a file or folder that does not exist
    kScriptException_Busy = 7,                ///< the document is busy
    kScriptException_InvalidValue = 8,
    kScriptException_Unusable = 9,            ///< an object or name the member cannot use
    kScriptException_WrongExtension = 10,
    kScriptException_Unsupported = 11,        ///< a conversion or setting not supported
    kScriptException_MainThreadFailure = 16,  ///< a main-thread step failed with no script error
    kScriptException_OutOfRange = 17,
    kScriptException_NoResponse = 18,         ///< a main-thread step did not run in time
    kScriptException_TimeLimit = 19,          ///< the run's time limit has passed
    kScriptException_OutOfMemory = 20,        ///< the run's memory cap was reached
    kScriptException_NotAvailable = 21,       ///< a service this process does not offer
};

/// The library's text for `type` ("script error" for a number without one of its own).
const char* GetExceptionString(ScriptExceptionType type);

class ScriptException : public std::runtime_error {
public:
    explicit ScriptException(ScriptExceptionType type);
    explicit ScriptException(int type) : ScriptException(static_cast<ScriptExceptionType>(type)) {}
    explicit ScriptException(const std::string& text);
    explicit ScriptException(const char* text);
    ScriptException(ScriptExceptionType type, const std::string& text);

    /// The type it was made with; kScriptException_Failed for one made from a text.
    ScriptExceptionType GetType() const { return type_; }

private:
    ScriptExceptionType type_;
};

/// An argument refused before the member runs (type 2): missing, of another type, out of range.
/// The text names the parameter and says what was expected.
class ParameterErrorException : public ScriptException {
public:
    ParameterErrorException(const std::string& parameter, const std::string& problem);
    const std::string& GetParameter() const { return parameter_; }

private:
    std::string parameter_;
};

} // namespace zvscripting
