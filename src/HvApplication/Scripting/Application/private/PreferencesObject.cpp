/*
 * Lets scripts store and read strings, booleans and numbers by key in the application settings
 * file. Each script method binds one of the plain setting functions to a section path and the key,
 * then runs it on the UI thread with a time limit. The section depends on the active script
 * engine, so engines with different names do not share keys. A failed read or write reaches the
 * script as an exception, not as a default value or false.
 */
#include "Scripting/Application/PreferencesObject.h"

#include <boost/bind/bind.hpp>

#include "Preferences/ApplicationSettings.h"
#include "Preferences/XMLWriter.h"
#include "Scripting/Application/ScriptClassRegistration.h"
#include "Scripting/Application/UIThreadCalls.h"
#include "zvscripting/ScriptConstants.h"
#include "zvscripting/definition/ScriptItems.h"
#include "zvscriptingVS/ScriptEngine.h"

HV_REGISTER_SCRIPT_CLASS(hsc::dom::PreferencesObject);

namespace hsc::dom {

namespace {

// Reads and writes both pass this specifier, so a value is looked for in the file it was stored
// in.
constexpr app::ApplicationSettings::SettingsFileSpecifier kFile = app::ApplicationSettings::ApplicationSettingsFile;
const char kNotRetrieved[] = "Value could not be retrieved";
const char kNotSet[] = "Value could not be set";

// Throws when the settings do not supply the value, so the value-initialized V is not handed out
// as if it had been stored. A script that reads an unknown key must expect the exception.
template <class V>
V GetSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key)
{
    V value{};
    if (!app::ApplicationSettings::Get().GetValue(section, key, value, kFile))
        HvScriptObject::Throw(kNotRetrieved);
    return value;
}

// Reports failure by its result and does not throw; Store turns false into the exception once the
// call is back from the UI thread.
template <class V>
bool SetSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key, const V& value)
{
    return app::ApplicationSettings::Get().SetValue(section, key, value, nullptr, kFile);
}

// Shared path of the three setters: step does the writing on the UI thread. The result is true or
// an exception, so a script does not see false from a setter.
template <class V>
bool Store(bool (*step)(const zvcore::UTF16String&, const zvcore::UTF16String&, const V&),
           const zvcore::UTF16String& key, const V& value)
{
    // The section is worked out on the calling thread. boost::bind then copies section, key and
    // value, so the call on the UI thread does not refer to this function's locals or parameters.
    const zvcore::UTF16String section = GetScriptingSectionPath();
    const bool stored = CallBoolFunctionOnUIThread(boost::bind(step, section, key, value), kUIThreadTimeout);
    if (!stored)
        HvScriptObject::Throw(kNotSet);
    return true;
}

} // namespace

PreferencesObject::PreferencesObject() : HvScriptObject(GetClassname()) {}

PreferencesObject::PreferencesObject(const PreferencesObject& other) = default;

PreferencesObject::~PreferencesObject() = default;

const char* PreferencesObject::GetClassname() { return "Preferences"; }

const char* PreferencesObject::GetDescription() { return "Persistence object that store/restore any values."; }

// Scripts see "number" where the C++ methods say Double, so setNumberValue and getNumberValue lead
// to SetDoubleValue and GetDoubleValue. The script names are what existing scripts call; renaming
// a C++ method does not affect them.
void PreferencesObject::DefineObject()
{
    using namespace zvscripting;
    using T = PreferencesObject;
    using Text = zvcore::UTF16String;
    definition::Items<T> items;
    const unsigned int words = kAccess_ScriptingThread;
    items.Method("setStringValue", &T::SetStringValue, words, "Store value as string", ParameterType<Text>("key"),
                 ParameterType<Text>("value"));
    items.Method("getStringValue", &T::GetStringValue, words, "Retrieve value as string", ParameterType<Text>("key"));
    items.Method("setBoolValue", &T::SetBoolValue, words, "Set value as boolean", ParameterType<Text>("key"),
                 ParameterType<bool>("value"));
    items.Method("getBoolValue", &T::GetBoolValue, words, "Retrieve value as boolean", ParameterType<Text>("key"));
    items.Method("setNumberValue", &T::SetDoubleValue, words, "Set value as number", ParameterType<Text>("key"),
                 ParameterType<double>("value"));
    items.Method("getNumberValue", &T::GetDoubleValue, words, "Retrieve value as number", ParameterType<Text>("key"));
}

// A false result is a stored false: a missing key throws in GetSetting instead.
bool PreferencesObject::GetBoolValue(const zvcore::UTF16String& key) const
{
    return CallBoolFunctionOnUIThread(boost::bind(&GetBoolSetting, GetScriptingSectionPath(), key), kUIThreadTimeout);
}

// Reads with the type that SetDoubleValue stores, through the same section path, which is what
// lets a number be found again.
double PreferencesObject::GetDoubleValue(const zvcore::UTF16String& key) const
{
    return CallDoubleFunctionOnUIThread(boost::bind(&GetDoubleSetting, GetScriptingSectionPath(), key),
                                        kUIThreadTimeout);
}

zvcore::UTF16String PreferencesObject::GetStringValue(const zvcore::UTF16String& key) const
{
    return CallStringFunctionOnUIThread(boost::bind(&GetStringSetting, GetScriptingSectionPath(), key),
                                        kUIThreadTimeout);
}

bool PreferencesObject::SetBoolValue(const zvcore::UTF16String& key, bool value)
{
    return Store<bool>(&SetBoolSetting, key, value);
}

bool PreferencesObject::SetDoubleValue(const zvcore::UTF16String& key, double value)
{
    return Store<double>(&SetDoubleSetting, key, value);
}

// Can fail on the text of the value as well as the key; the boolean and number setters check the
// key alone.
bool PreferencesObject::SetStringValue(const zvcore::UTF16String& key, const zvcore::UTF16String& value)
{
    return Store<zvcore::UTF16String>(&SetStringSetting, key, value);
}

// An engine named "abc" gives "Root.Scripting.abc"; with no active engine name the path stays
// "Root.Scripting". Getters and setters must both use this function, or a stored value would be
// sought in another section.
zvcore::UTF16String GetScriptingSectionPath()
{
    zvcore::UTF16String path = u"Root.Scripting";
    const std::string engine = zvscripting::vellscript::GetActiveEngineName({});
    if (!engine.empty())
        path += u"." + zvcore::UTF8to16(engine);
    return path;
}

// A plain function for each type gives boost::bind one unambiguous address to take.
bool GetBoolSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key)
{
    return GetSetting<bool>(section, key);
}

double GetDoubleSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key)
{
    return GetSetting<double>(section, key);
}

zvcore::UTF16String GetStringSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key)
{
    return GetSetting<zvcore::UTF16String>(section, key);
}

// A key that cannot be stored as text is refused before the settings are touched, and Store
// reports it as kNotSet. The value comes by const reference, though it is a bool, to match the
// step signature that Store expects.
bool SetBoolSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key, const bool& value)
{
    if (!app::XMLWriter::IsStorableText(key))
        return false;
    return SetSetting(section, key, value);
}

// Only the key is checked, since a number carries no characters of its own to refuse.
bool SetDoubleSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key, const double& value)
{
    if (!app::XMLWriter::IsStorableText(key))
        return false;
    return SetSetting(section, key, value);
}

bool SetStringSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                      const zvcore::UTF16String& value)
{
    // The file would write such a character as U+FFFD: the value would come back changed, the key
    // would not be found under its name.
    if (!app::XMLWriter::IsStorableText(key) || !app::XMLWriter::IsStorableText(value))
        return false;
    return SetSetting(section, key, value);
}

} // namespace hsc::dom
