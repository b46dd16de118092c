#pragma once
// The signing console commands: "kpxsign.Verify" checks a folder's signature,
// "kpxsign.LanguageRequiresSigning" asks the foundation whether a language needs signed content.

#include "zvcore/console/Console.h"

namespace kpxsign::ConsoleCommands {

extern const char16_t* const kVerifyName;
extern const char16_t* const kVerifyHelp;
extern const char16_t* const kLanguageRequiresSigningName;
extern const char16_t* const kLanguageRequiresSigningHelp;

class Verify : public zvcore::console::Command {
public:
    using Command::Command;
    /// The argument is a folder path; answers "True" or "False", or the usage line when empty.
    void Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out) override;
    static zvcore::console::Command* Create(const zvcore::UTF16String& name, const zvcore::UTF16String& help);
};

class LanguageRequiresSigning : public zvcore::console::Command {
public:
    using Command::Command;
    /// The argument is a locale code; answers "True" or "False", or the usage line when empty.
    void Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out) override;
    static zvcore::console::Command* Create(const zvcore::UTF16String& name, const zvcore::UTF16String& help);
};

/// Registers both commands with the console registry, "kpxsign.Verify" first. Called with the
/// application's console commands.
void RegisterCommands();

} // namespace kpxsign::ConsoleCommands
