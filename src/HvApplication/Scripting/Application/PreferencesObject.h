#pragma once
// The script class "Preferences": named strings, booleans and numbers a script keeps from one run
// to the next, stored in the application settings file under "Root.Scripting" and the name of the
// engine that runs the script ("Root.Scripting.Duktape" during a run). Each entry keeps its type:
// a key stored as a number is neither read nor written as a string. The object has no state of
// its own; every Preferences object reads and writes the same values, and the file keeps them
// once the settings are committed (the host does that at shut-down).
//
// Keys and texts that the settings file cannot hold as they stand (control characters other than
// tab, line feed and carriage return, unpaired surrogates) are refused: the file would turn them
// into U+FFFD, and the value would come back changed or not be found under its key at all.
//
// Threads: every item runs on the scripting thread, builds the section path there and hands one
// settings step to the main thread, waiting for it with the runners' time-out.

#include "hbe/scripting/HvScriptObject.h"
#include "zvcore/UTF16String.h"

namespace hsc::dom {

class PreferencesObject : public HvScriptObject {
public:
    PreferencesObject();
    PreferencesObject(const PreferencesObject& other);
    ~PreferencesObject() override;

    static const char* GetClassname();
    static const char* GetDescription();
    static void DefineObject();

    /// Each raises "Value could not be retrieved" for a key the section does not hold under the
    /// type; there is no default.
    bool GetBoolValue(const zvcore::UTF16String& key) const;
    double GetDoubleValue(const zvcore::UTF16String& key) const;
    zvcore::UTF16String GetStringValue(const zvcore::UTF16String& key) const;

    /// Each answers true or raises "Value could not be set" (an empty key, a key held under
    /// another type, a key or text the file cannot hold); nothing is stored then.
    bool SetBoolValue(const zvcore::UTF16String& key, bool value);
    bool SetDoubleValue(const zvcore::UTF16String& key, double value);
    bool SetStringValue(const zvcore::UTF16String& key, const zvcore::UTF16String& value);
};

/// "Root.Scripting", followed by "." and the active engine's name while a run is under way.
/// Built anew by every call.
zvcore::UTF16String GetScriptingSectionPath();

// The main-thread steps of the items.
bool GetBoolSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key);
double GetDoubleSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key);
zvcore::UTF16String GetStringSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key);
bool SetBoolSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key, const bool& value);
bool SetDoubleSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key, const double& value);
bool SetStringSetting(const zvcore::UTF16String& section, const zvcore::UTF16String& key,
                      const zvcore::UTF16String& value);

} // namespace hsc::dom
