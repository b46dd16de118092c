#pragma once
// The shape every debug console command of the module shares.

#include "zvcore/console/Console.h"

/// Declares a console command class, built from the name and help text it is registered with, with
/// its Execute and the creator (Create) the command registry calls.
#define HV_DECLARE_CONSOLE_COMMAND(Name)                                                               \
    class Name : public zvcore::console::Command {                                                   \
    public:                                                                                            \
        using zvcore::console::Command::Command;                                                       \
        void Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out) override;  \
        static zvcore::console::Command* Create(const zvcore::UTF16String& name,                      \
                                                const zvcore::UTF16String& help)                       \
        {                                                                                              \
            return new Name(name, help);                                                               \
        }                                                                                              \
    };
