/*
 * Common ground for the script objects: turning error kinds into script exceptions, reaching the
 * run's application object, and small conversions between model values and script values. The two
 * component lookups are counterparts, one from identifier to name and the other from name to
 * identifier.
 */
#include "hbe/scripting/HvScriptObject.h"

#include "hbe/scripting/ScriptUtility.h"
#include "hbe/Clip.h"
#include "zvaudiofilterhost/AudioFilterDescriptorManager.h"
#include "zvaudiofilterhost/AudioFilterFactory.h"
#include "zvscripting/ScriptException.h"
#include "zvscripting/ScriptRun.h"

namespace hsc::dom {

HvScriptObject::HvScriptObject(const char* className) : zvscripting::ScriptObject(className) {}

HvScriptObject::~HvScriptObject() = default;

const char* HvScriptObject::GetExceptionText(ExceptionType type)
{
    switch (type) {
    case kException_NoScriptObject: return "no script object could be obtained";
    case kException_IndexOutOfRange: return "index out of range";
    case kException_NoDocument: return "no open document of the needed kind has this identifier";
    case kException_InvalidParameter: return "unknown parameter name or unusable preset";
    }
    // Reached for a value that none of the cases names.
    return "script error";
}

void HvScriptObject::Throw(ExceptionType type) { throw zvscripting::ScriptException(GetExceptionText(type)); }

void HvScriptObject::Throw(const char* text) { throw zvscripting::ScriptException(text ? text : ""); }

void HvScriptObject::ThrowInvalidObject(bool) const
{
    throw zvscripting::ScriptException(zvscripting::kScriptException_InvalidObject);
}

boost::intrusive_ptr<zvscripting::ScriptObject> HvScriptObject::GetAppObj()
{
    return zvscripting::GetRunApplicationObject();
}

namespace utility {

// Whole numbers are exact up to 2^53; beyond that neighbours merge, so 9007199254740993 becomes
// 9007199254740992.
double ConvertInt64ToDouble(int64_t value) { return static_cast<double>(value); }

zvcore::utility::Guid GetAudioClipID(const boost::intrusive_ptr<hbe::Clip>& clip)
{
    return clip ? clip->GetUID() : zvcore::utility::Guid();
}

// An empty or unknown identifier gives an empty name, not an exception.
zvcore::UTF16String GetComponentName(const zvcore::UTF16String& id)
{
    if (id.empty())
        return {};
    const zvaudiofilterhost::AudioFilterDescriptor* descriptor =
        zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance().GetComponentDescriptorForID(id);
    return descriptor ? descriptor->GetName() : zvcore::UTF16String();
}

// Names need not be unique: the first exact match wins, with the descriptor list searched before
// the factory's registered identifiers.
zvcore::UTF16String GetComponentID(const zvcore::UTF16String& name)
{
    if (name.empty())
        return {};
    const auto& descriptors = zvaudiofilterhost::AudioFilterDescriptorManager::GetInstance();
    for (auto it = descriptors.InfoBegin(); it != descriptors.InfoEnd(); ++it)
        if (it->GetName() == name)
            return it->GetUniqueID();
    // Identifiers without a descriptor yield an empty name here, which cannot match because an
    // empty request has already returned.
    for (const zvcore::UTF16String& id : zvaudiofilterhost::AudioFilterFactory::GetInstance().GetRegisteredIDs())
        if (GetComponentName(id) == name)
            return id;
    return {};
}

} // namespace utility

} // namespace hsc::dom
