#pragma once
// The script class "IOFormat": one file type of one media plug-in (its plug-in identifier, its
// handler identifier and its extensions), as the import format of a document reads it and as a
// script names the format to write. A script makes one from an extension:
//     var wav = new IOFormat("wav");
// which takes the first plug-in, in the host's order, whose output types list the extension; for
// an extension no plug-in writes, the object has no handler and every export refuses it.

#include <vector>

#include "hbe/PlioxHost.h"
#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"

namespace hsc::dom {

class IOFormatObject : public HvScriptObject {
public:
    IOFormatObject();
    ~IOFormatObject() override;

    static const char* GetClassname() { return "IOFormat"; }
    static const char* GetDescription();
    static void DefineObject();

    /// The plug-in's identifier and the file type, with the type's name as the handler's.
    void Initialize(const hbe::PlioxInfo& plugin, const hbe::PlioxFileTypeInfo& fileType);

    /// False until Initialize (an unknown extension leaves it so).
    bool HasHandler() const { return initialized_; }
    const zvcore::utility::Guid& GetPluginID() const { return handler_.handlerID; }
    const hbe::PlioxHandlerID& GetHandlerID() const { return handler_; }
    /// Lower-case, without the dot, as the plug-in lists them.
    const std::vector<zvcore::UTF16String>& GetExtensions() const { return extensions_; }

    /// The same plug-in and file type.
    bool IsEqual(const zvscripting::ScriptObjectPtr& other) const override;

private:
    /// `new IOFormat(extension)`; the extension without the dot, case ignored.
    zvscripting::ScriptObjectPtr Construct(const zvcore::UTF16String& extension);
    /// Empty without a handler.
    zvcore::UTF16String GetPluginIDText() const;
    zvcore::UTF16String GetHandlerName() const { return handler_.fileTypeID; }
    std::vector<zvcore::UTF16String> GetExtensionList() const { return extensions_; }

    bool initialized_ = false;
    hbe::PlioxHandlerID handler_;
    std::vector<zvcore::UTF16String> extensions_;
};

} // namespace hsc::dom
