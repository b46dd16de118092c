#pragma once
// The back end's base of script objects that stand for something in the model (documents,
// tracks, clips, effects): a zvscripting::ScriptObject with the back end's numbered script errors
// and the invalid-object error of a proxy whose model object is gone.

#include <boost/intrusive_ptr.hpp>

#include "zvscripting/ScriptObject.h"

namespace hsc::dom {

class HvScriptObject : public zvscripting::ScriptObject {
public:
    /// The back end's script errors; the script sees each one's text.
    enum ExceptionType : int {
        kException_NoScriptObject = 1,   ///< no script object could be obtained
        kException_IndexOutOfRange = 2,
        kException_NoDocument = 3,       ///< no open document of the needed kind has the identifier
        kException_InvalidParameter = 4, ///< an unknown parameter name or an unusable preset
    };

    explicit HvScriptObject(const char* className);
    HvScriptObject(const HvScriptObject& other) = default;
    ~HvScriptObject() override;

    /// Raises the numbered error; does not return.
    [[noreturn]] static void Throw(ExceptionType type);
    /// Raises a script error with the text; does not return.
    [[noreturn]] static void Throw(const char* text);
    /// Raises the invalid-object error for this object, whose model object is gone; does not
    /// return. Callers pass true.
    [[noreturn]] virtual void ThrowInvalidObject(bool check) const;

    /// The text of one of the numbered errors.
    static const char* GetExceptionText(ExceptionType type);
    /// The application object of the run under way, else null.
    static boost::intrusive_ptr<zvscripting::ScriptObject> GetAppObj();
};

} // namespace hsc::dom
