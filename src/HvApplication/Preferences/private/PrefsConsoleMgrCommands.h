#pragma once
// The eight "prefs." console commands of PrefsConsoleMgr. They reach only the application
// settings file, the one prefs system the console knows.

#include "zvcore/console/Console.h"

namespace app::ConsoleCommands {

#define HV_DECLARE_PREFS_COMMAND(Name)                                                                 \
    class Name : public zvcore::console::Command {                                                   \
    public:                                                                                            \
        using zvcore::console::Command::Command;                                                       \
        void Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out) override;  \
        static zvcore::console::Command* Create(const zvcore::UTF16String& name,                      \
                                                const zvcore::UTF16String& help);                      \
    };

HV_DECLARE_PREFS_COMMAND(PrefsCommit)
HV_DECLARE_PREFS_COMMAND(PrefsSystems)
HV_DECLARE_PREFS_COMMAND(PrefsLoad)
HV_DECLARE_PREFS_COMMAND(PrefsGetValue)
HV_DECLARE_PREFS_COMMAND(PrefsSetValue)
HV_DECLARE_PREFS_COMMAND(PrefsRemoveKey)
HV_DECLARE_PREFS_COMMAND(PrefsView)
HV_DECLARE_PREFS_COMMAND(PrefsSignal)

#undef HV_DECLARE_PREFS_COMMAND

/// Registers the eight commands in their fixed order.
void RegisterPrefsCommands();

} // namespace app::ConsoleCommands
