/*
 * Describes to scripts a file type that a media plug-in can write. A script constructs it from an
 * extension; Construct searches the plug-ins' output types and passes the match to Initialize,
 * which stores the handler and extensions and marks the object as initialized. That mark separates
 * a found format from an empty one.
 */
#include "hbe/scripting/IOFormatObject.h"

#include <algorithm>

#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscripting/factory/ScriptObjectFactory.h"

ZVSCRIPTING_REGISTER_CLASS(hsc::dom::IOFormatObject);

namespace hsc::dom {

IOFormatObject::IOFormatObject() : HvScriptObject(GetClassname()) {}

IOFormatObject::~IOFormatObject() = default;

const char* IOFormatObject::GetDescription() { return "A file format of a media plug-in, to read or write files."; }

void IOFormatObject::DefineObject()
{
    using namespace zvscripting;
    using T = IOFormatObject;
    definition::Items<T> items;
    items.Constructor("IOFormat", &T::Construct, kAccess_ScriptingThread,
                      "Construct the format of the first plug-in that writes files with the extension",
                      ParameterType<zvcore::UTF16String>("extension"));
    items.Property("pluginID", &T::GetPluginIDText, kAccess_ScriptingThread,
                   "Identifier of the plug-in, empty if no plug-in has the format");
    items.Property("handlerID", &T::GetHandlerName, kAccess_ScriptingThread, "Name of the plug-in's file type");
    items.Property("extensions", &T::GetExtensionList, kAccess_ScriptingThread, "File name extensions of the format");
}

void IOFormatObject::Initialize(const hbe::PlioxInfo& plugin, const hbe::PlioxFileTypeInfo& fileType)
{
    handler_ = hbe::PlioxHandlerID(plugin.ID, fileType.FormatID);
    extensions_ = fileType.Extensions;
    initialized_ = true;
}

zvscripting::ScriptObjectPtr IOFormatObject::Construct(const zvcore::UTF16String& extension)
{
    boost::intrusive_ptr<IOFormatObject> made = zvscripting::factory::CreateObject<IOFormatObject>();
    if (!made)
        return nullptr;
    // Only the request is lowered, so "WAV" is searched as "wav" while the plug-ins' entries are
    // compared as they stand.
    const zvcore::UTF16String wanted = zvcore::utility::ToLowerCase(extension);
    std::vector<hbe::PlioxInfo> plugins;
    hbe::PlioxHost::Instance().GetPlugInInfo(plugins);
    // Plug-ins and their outputs are tried in the order the host lists them, and the first match
    // ends the search.
    for (const hbe::PlioxInfo& plugin : plugins)
        for (const hbe::PlioxFileTypeInfo& output : plugin.Outputs)
            if (std::find(output.Extensions.begin(), output.Extensions.end(), wanted) != output.Extensions.end()) {
                made->Initialize(plugin, output);
                return made;
            }
    // An extension nobody writes still gives an object, left uninitialized, so a script sees an
    // empty pluginID instead of null.
    return made;
}

zvcore::UTF16String IOFormatObject::GetPluginIDText() const
{
    return initialized_ ? handler_.handlerID.AsString() : zvcore::UTF16String();
}

bool IOFormatObject::IsEqual(const zvscripting::ScriptObjectPtr& other) const
{
    // The cast gives null for a null pointer or another kind of object, and both compare as
    // unequal. Extensions are not compared.
    const auto* format = dynamic_cast<const IOFormatObject*>(other.get());
    return format && format->initialized_ == initialized_ && format->handler_ == handler_;
}

} // namespace hsc::dom
