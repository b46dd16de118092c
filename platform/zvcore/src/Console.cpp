/*
 * Keeps the console's commands in one process-wide registry and runs them by name, compared
 * without regard to case. ExecuteLine splits a typed line into name and arguments and passes them
 * to Execute, which creates the command on first use, runs it outside the registry lock and turns
 * exceptions into a message and a false result. A command that ends normally can still mark itself
 * failed through ReportCommandFailure, which reaches Execute by a thread-local pointer. Initialize
 * adds the built-in help command; Terminate empties the registry.
 */
#include "zvcore/console/Console.h"

#include <mutex>

#include "zvcore/UTF16String.h"

namespace zvcore::console {

namespace {

struct Entry {
    UTF16String name;
    UTF16String help;
    CommandCreator creator;
    std::shared_ptr<Command> instance; // made on first use
};

struct Registry {
    // Recursive because Initialize holds it while RegisterCommand locks it again.
    std::recursive_mutex mutex;
    std::vector<Entry> entries;
    bool initialized = false;

    // Call with the mutex held. The pointer goes into the vector, so it is good only until an
    // entry is added or removed.
    Entry* Find(const UTF16String& name)
    {
        for (Entry& e : entries)
            if (utility::CaseInsensitive::StringEquals(e.name, name))
                return &e;
        return nullptr;
    }
};

// Whether the command running on this thread reported a failure; null outside a command.
thread_local bool* tCommandFailed = nullptr;

Registry& Reg()
{
    static Registry r;
    return r;
}

// Prints the help text of the commands whose name contains the argument, or of all commands when
// the argument is empty. Finding none counts as a failed command.
class HelpCommand : public Command {
public:
    using Command::Command;
    void Execute(const UTF16String& arguments, UTF16OutputStream& out) override
    {
        // Names are matched without regard to case: "help effect" finds "Effects.List".
        const auto lower = [](UTF16String text) {
            // Folds ASCII letters only; other characters must match exactly.
            for (char16_t& c : text)
                if (c >= u'A' && c <= u'Z')
                    c = char16_t(c - u'A' + u'a');
            return text;
        };
        const UTF16String wanted = lower(arguments);
        bool any = false;
        {
            Registry& r = Reg();
            std::lock_guard lock(r.mutex);
            for (const Entry& e : r.entries) {
                if (!wanted.empty() && lower(e.name).find(wanted) == UTF16String::npos)
                    continue;
                out << e.help << endl;
                any = true;
            }
        }
        if (!any) {
            out << u"No console command's name holds \"" << arguments << u"\" (in any case). Type \"help\" for the list "
                << u"of commands." << endl;
            ReportCommandFailure();
        }
    }
};

} // namespace

void CommandRegistry::RegisterCommand(const UTF16String& name, const UTF16String& help, CommandCreator creator)
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    // Registering a known name replaces the command in place, keeping its position and the first
    // spelling of its name. Dropping the instance makes the next run use the new creator; a run in
    // progress keeps the old instance through Execute's own reference.
    if (Entry* e = r.Find(name)) {
        e->help = help;
        e->creator = std::move(creator);
        e->instance.reset();
        return;
    }
    r.entries.push_back(Entry{name, help, std::move(creator), nullptr});
}

void CommandRegistry::UnregisterCommand(const UTF16String& name)
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    std::erase_if(r.entries, [&](const Entry& e) { return utility::CaseInsensitive::StringEquals(e.name, name); });
}

bool CommandRegistry::IsRegistered(const UTF16String& name)
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    return r.Find(name) != nullptr;
}

std::vector<UTF16String> CommandRegistry::GetCommandNames()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    // In the order of registration.
    std::vector<UTF16String> names;
    for (const Entry& e : r.entries)
        names.push_back(e.name);
    return names;
}

UTF16String CommandRegistry::GetHelp(const UTF16String& name)
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    Entry* e = r.Find(name);
    // An unknown name gives the same empty text as a command registered without help.
    return e ? e->help : UTF16String();
}

bool CommandRegistry::Execute(const UTF16String& name, const UTF16String& arguments, UTF16OutputStream& out)
{
    Registry& r = Reg();
    std::shared_ptr<Command> command;
    {
        std::lock_guard lock(r.mutex);
        Entry* e = r.Find(name);
        if (!e) {
            out << u"Unknown command \"" << name << u"\". Type \"help\" for the list of commands." << endl;
            return false;
        }
        // The creator gets the name as registered, not as typed. The instance is kept for later
        // runs, so state inside a command lasts from one run to the next.
        if (!e->instance && e->creator)
            e->instance.reset(e->creator(e->name, e->help));
        // This second reference keeps the command alive if it is unregistered, replaced or cleared
        // while it runs, even by itself.
        command = e->instance;
        if (!command) {
            out << u"The command \"" << name << u"\" could not be created." << endl;
            return false;
        }
    }
    // Commands may register or look up other commands, so the lock is not held while one runs.
    bool failed = false;
    // Points the thread's failure flag at this run and restores the outer one on every way out,
    // exceptions included. When one command runs another, the inner failure therefore marks only
    // the inner run; the outer command sees it as Execute's result.
    struct FailureScope {
        bool* outer;
        explicit FailureScope(bool* mine) : outer(tCommandFailed) { tCommandFailed = mine; }
        ~FailureScope() { tCommandFailed = outer; }
    } scope(&failed);
    try {
        command->Execute(arguments, out);
    } catch (const std::exception& ex) {
        out << u"The command \"" << name << u"\" failed: " << ex.what() << endl;
        return false;
    } catch (...) {
        // Commands exist to exercise error paths; whatever one throws ends the command, not the host.
        out << u"The command \"" << name << u"\" failed: an exception of an unknown kind." << endl;
        return false;
    }
    out.Flush();
    return !failed;
}

void ReportCommandFailure()
{
    // Outside a command there is no flag to set, and the call does nothing. The pointer is per
    // thread, so a report from a worker thread does not reach the command that started it.
    if (tCommandFailed)
        *tCommandFailed = true;
}

bool CommandRegistry::ExecuteLine(const UTF16String& line, UTF16OutputStream& out)
{
    size_t start = line.find_first_not_of(u' ');
    if (start == UTF16String::npos) {
        out << u"No command given." << endl;
        return false;
    }
    // Only the blank character separates. For "  run a b", start is 2 and blank is 5, so the name
    // is "run" and the arguments are "a b". One blank is dropped after the name; further ones stay
    // in the arguments.
    const size_t blank = line.find(u' ', start);
    const UTF16String name = line.substr(start, blank == UTF16String::npos ? UTF16String::npos : blank - start);
    const UTF16String arguments = blank == UTF16String::npos ? UTF16String() : line.substr(blank + 1);
    return Execute(name, arguments, out);
}

void CommandRegistry::Clear()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    r.entries.clear();
}

void Initialize()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    // Calling this again is harmless to other commands: "help" is replaced in place rather than
    // added twice.
    r.initialized = true;
    CommandRegistry::RegisterCommand(u"help", u"help [text] - List the console commands (those whose name contains the text, in any case)",
                                     [](const UTF16String& n, const UTF16String& h) { return new HelpCommand(n, h); });
}

void Terminate()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    // Removes every command, not just "help", so commands must be registered again after a new
    // Initialize.
    r.entries.clear();
    r.initialized = false;
}

bool IsInitialized()
{
    Registry& r = Reg();
    std::lock_guard lock(r.mutex);
    return r.initialized;
}

} // namespace zvcore::console
