#pragma once
// The debug console: commands registered by name, help text and creator, run by name with an
// argument text and an output stream.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "zvcore/UTF16Streams.h"
#include "zvcore/UTF16String.h"

namespace zvcore::console {

class Command {
public:
    Command(const UTF16String& name, const UTF16String& help) : name_(name), help_(help) {}
    virtual ~Command() = default;
    /// Runs the command with the text after its name; answers go to `out`, one line at a time.
    virtual void Execute(const UTF16String& arguments, UTF16OutputStream& out) = 0;

    const UTF16String& GetName() const { return name_; }
    const UTF16String& GetHelp() const { return help_; }

private:
    UTF16String name_;
    UTF16String help_;
};

using CommandCreator = std::function<Command*(const UTF16String& name, const UTF16String& help)>;

/// The registry owns the commands its creators make. Names are matched without regard to ASCII case;
/// registering a name again replaces the earlier command.
class CommandRegistry {
public:
    static void RegisterCommand(const UTF16String& name, const UTF16String& help, CommandCreator creator);
    static void UnregisterCommand(const UTF16String& name);
    static bool IsRegistered(const UTF16String& name);
    /// Names in registration order.
    static std::vector<UTF16String> GetCommandNames();
    static UTF16String GetHelp(const UTF16String& name);
    /// Runs one command; false (with a message on `out`) when no command has the name, when the
    /// command threw, and when it reported a failure (ReportCommandFailure).
    static bool Execute(const UTF16String& name, const UTF16String& arguments, UTF16OutputStream& out);
    /// Splits "name arguments..." at the first blank and runs it.
    static bool ExecuteLine(const UTF16String& line, UTF16OutputStream& out);
    static void Clear();
};

/// Called by a running command whose answer is a failure (its usage after wrong arguments
/// included), so that whoever ran it learns that from CommandRegistry::Execute. Counts for the
/// command running on the calling thread; outside a command it does nothing.
void ReportCommandFailure();

/// Starts the console and registers its own "help" command; Terminate removes every command.
void Initialize();
void Terminate();
bool IsInitialized();

} // namespace zvcore::console
