/*
 * Implements the prefs console commands as thin layers over ApplicationSettings. Apart from
 * PrefsSystems, an Execute splits its text with Arguments, checks the count, has IsKnownSystem
 * check the system name and then calls the settings object, writing the outcome to the given
 * stream. Error paths go through Failing or ReportCommandFailure, so the failure is recorded with
 * the console as well as printed. The commands keep no state between runs, and
 * RegisterPrefsCommands makes them known to the console under their names.
 */
#include "PrefsConsoleMgrCommands.h"

#include <vector>

#include "Constants/ModuleConstants.h"
#include "Diagnostics/StringTokenizer.h"
#include "Preferences/ApplicationSettings.h"
#include "zvcore/UTF16Streams.h"
#include "zvcore/console/Console.h"

namespace app::ConsoleCommands {

namespace {

// The name a user types and the specifier handed to ApplicationSettings belong together. The
// commands pass kSystem whatever the typed name was, so a second system would need a mapping from
// name to specifier, not just another accepted name.
const char16_t* const kSystemName = u"ApplicationSettings";
const ApplicationSettings::SettingsFileSpecifier kSystem = ApplicationSettings::ApplicationSettingsFile;

/// The blank-separated arguments, counted the console's way: the count stops at the first empty
/// token, so two blanks in a row end it.
std::vector<zvcore::UTF16String> Arguments(const zvcore::UTF16String& text)
{
    // There is no quoting, so an argument cannot contain a blank. "a b  c" yields two arguments, a
    // and b, because the empty token between the two blanks ends the count before c.
    StringTokenizer tokenizer(text, u" ");
    const uint64_t count = tokenizer.CountTokens();
    std::vector<zvcore::UTF16String> arguments;
    for (uint64_t i = 0; i < count; ++i)
        arguments.push_back(tokenizer.NextToken());
    return arguments;
}

/// The stream, once the running command is marked as failed: whoever ran it learns so.
zvcore::UTF16OutputStream& Failing(zvcore::UTF16OutputStream& out)
{
    // Reporting here and handing the stream back lets a caller mark the failure and write its
    // message in one expression.
    zvcore::console::ReportCommandFailure();
    return out;
}

/// True for the known system; otherwise writes the rejection line.
bool IsKnownSystem(const zvcore::UTF16String& system, zvcore::UTF16OutputStream& out)
{
    // The name is compared as typed, without the lower-casing that PrefsSignal applies to its mode
    // word.
    if (system == kSystemName)
        return true;
    Failing(out) << system << " is not a known prefs system!" << zvcore::endl;
    return false;
}

void WriteTypeSuffix(const zvcore::UTF16String& type, zvcore::UTF16OutputStream& out)
{
    // A string is the unmarked case and gets no suffix; a type of "bool" adds " (of type bool)" to
    // the line.
    if (type != u"string")
        out << " (of type " << type << ")";
}

} // namespace

void RegisterPrefsCommands()
{
    struct Entry {
        const std::string& name;
        const std::string& help;
        zvcore::console::CommandCreator create;
    };
    const Entry entries[] = {
        {kPrefsCommand_Commit, kPrefsCommandHelp_Commit, &PrefsCommit::Create},
        {kPrefsCommand_Systems, kPrefsCommandHelp_Systems, &PrefsSystems::Create},
        {kPrefsCommand_Load, kPrefsCommandHelp_Load, &PrefsLoad::Create},
        {kPrefsCommand_GetValue, kPrefsCommandHelp_GetValue, &PrefsGetValue::Create},
        {kPrefsCommand_SetValue, kPrefsCommandHelp_SetValue, &PrefsSetValue::Create},
        {kPrefsCommand_RemoveKey, kPrefsCommandHelp_RemoveKey, &PrefsRemoveKey::Create},
        {kPrefsCommand_View, kPrefsCommandHelp_View, &PrefsView::Create},
        {kPrefsCommand_Signal, kPrefsCommandHelp_Signal, &PrefsSignal::Create},
    };
    // The constants are UTF-8 and the registry takes UTF-16, so both texts are converted on the
    // way in.
    for (const Entry& entry : entries)
        zvcore::console::CommandRegistry::RegisterCommand(zvcore::UTF8to16(entry.name), zvcore::UTF8to16(entry.help),
                                                          entry.create);
}

void PrefsSystems::Execute(const zvcore::UTF16String&, zvcore::UTF16OutputStream& out)
{
    out << "Prefs systems: " << kSystemName << zvcore::endl;
}

// A wrong system also gets the failure line: nothing was committed.
void PrefsCommit::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const std::vector<zvcore::UTF16String> args = Arguments(arguments);
    if (args.size() != 1) {
        Failing(out) << "prefs.commit <prefs system>" << zvcore::endl;
        return;
    }
    // The short circuit keeps a wrong system name from reaching the settings file. Such a name
    // produces two lines, the rejection from IsKnownSystem and then "failed to commit." below.
    const bool committed = IsKnownSystem(args[0], out) && ApplicationSettings::Get().CommitSettingsToFile(kSystem);
    (committed ? out : Failing(out)) << args[0] << " " << (committed ? "successfully committed." : "failed to commit.")
                                     << zvcore::endl;
}

void PrefsLoad::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const std::vector<zvcore::UTF16String> args = Arguments(arguments);
    if (args.size() != 1) {
        Failing(out) << "prefs.load <prefs system>" << zvcore::endl;
        return;
    }
    // As in PrefsCommit, an unknown system skips the file access and still gets the closing
    // failure line.
    const bool loaded = IsKnownSystem(args[0], out) && ApplicationSettings::Get().LoadSettingsFromFile(kSystem);
    (loaded ? out : Failing(out)) << args[0] << " " << (loaded ? "successfully loaded." : "failed to load.")
                                  << zvcore::endl;
}

void PrefsGetValue::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const std::vector<zvcore::UTF16String> args = Arguments(arguments);
    if (args.size() != 3) {
        Failing(out) << "prefs.getvalue <prefs system> <section> <key>" << zvcore::endl;
        return;
    }
    const zvcore::UTF16String &system = args[0], &section = args[1], &key = args[2];
    if (!IsKnownSystem(system, out))
        return;
    zvcore::UTF16String value, type;
    // One failure message covers whatever makes the lookup fail, so it does not tell a missing
    // section from a missing key.
    if (!ApplicationSettings::Get().GetValueAsString(section, key, value, type, kSystem)) {
        Failing(out) << "Cannot get value for " << system << "'s " << section << " " << key << "." << zvcore::endl;
        return;
    }
    out << key << " = " << value;
    WriteTypeSuffix(type, out);
    out << zvcore::endl;
}

void PrefsSetValue::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const std::vector<zvcore::UTF16String> args = Arguments(arguments);
    // Since arguments split at blanks, a value of two words is read as a value and a type:
    // "ApplicationSettings Audio Title My File" gives five arguments, with My as the value and
    // File as the type name.
    if (args.size() != 4 && args.size() != 5) {
        Failing(out) << "prefs.setvalue <prefs system> <section> <key> <value> <valuetypename:optional>" << zvcore::endl;
        return;
    }
    const zvcore::UTF16String &system = args[0], &section = args[1], &key = args[2], &value = args[3];
    if (!IsKnownSystem(system, out))
        return;
    ApplicationSettings& settings = ApplicationSettings::Get();
    zvcore::UTF16String type;
    if (args.size() == 5) {
        type = args[4];
    } else {
        // Without a type argument the type comes from the value already stored under the key; the
        // value itself is read just to obtain it. A new key therefore needs the fifth argument.
        zvcore::UTF16String current;
        if (!settings.GetValueAsString(section, key, current, type, kSystem)) {
            Failing(out) << "Cannot guess valueTypeName because this key does not exist currently in settings. Please "
                   "specify the valueTypeName."
                << zvcore::endl;
            return;
        }
    }
    if (!settings.SetValueAsString(section, key, value, type, nullptr, kSystem)) {
        Failing(out) << "Cannot set value for " << system << "'s " << section << " " << key << "." << zvcore::endl;
        return;
    }
    out << "Successfully set " << key << " = " << value;
    WriteTypeSuffix(type, out);
    // The value has been set at this point; the warning tells the user that signaling for its
    // section is currently suspended.
    if (settings.IsSignalingSuspended(section, kSystem))
        out << " WARNING: SECTION'S SIGNALING IS SUSPENDED!";
    out << zvcore::endl;
}

void PrefsRemoveKey::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const std::vector<zvcore::UTF16String> args = Arguments(arguments);
    if (args.size() != 3) {
        Failing(out) << "prefs.removekey <prefs system> <section> <key>" << zvcore::endl;
        return;
    }
    const zvcore::UTF16String &system = args[0], &section = args[1], &key = args[2];
    if (!IsKnownSystem(system, out))
        return;
    if (ApplicationSettings::Get().RemoveKey(section, key, nullptr, kSystem))
        out << "Successfully removed " << key << " from " << section << "." << zvcore::endl;
    else
        Failing(out) << "Cannot find " << system << "'s " << section << " " << key << "." << zvcore::endl;
}

void PrefsView::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const std::vector<zvcore::UTF16String> args = Arguments(arguments);
    if (args.size() != 2) {
        Failing(out) << "prefs.view <prefs system> <section>" << zvcore::endl;
        return;
    }
    const zvcore::UTF16String &system = args[0], &section = args[1];
    if (!IsKnownSystem(system, out))
        return;
    // The heading goes out before the section is looked up, so it also appears for a section that
    // does not exist. In that case the failure is reported to the console without a message from
    // here.
    out << zvcore::endl;
    out << "View of " << system << " " << section << zvcore::endl;
    out << std::string(45, '-') << zvcore::endl;
    if (!ApplicationSettings::Get().View(section, out, kSystem))
        zvcore::console::ReportCommandFailure(); // no such section
}

void PrefsSignal::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const std::vector<zvcore::UTF16String> args = Arguments(arguments);
    const char* const usage = "prefs.signal <on/off/view> <prefs system> <section>";
    // Two arguments are enough for "view", which lists suspended signals for the system and
    // ignores a section if one is given. The other modes need the third argument, which is checked
    // once the mode is known.
    if (args.size() != 2 && args.size() != 3) {
        Failing(out) << usage << zvcore::endl;
        return;
    }
    // Lower-casing makes "OFF" and "off" the same mode, and the messages below print the
    // lower-case form.
    const zvcore::UTF16String mode = zvcore::utility::ToLowerCase(args[0]);
    const zvcore::UTF16String& system = args[1];
    if (!IsKnownSystem(system, out))
        return;
    ApplicationSettings& settings = ApplicationSettings::Get();
    if (mode == u"view") {
        settings.ViewSuspendedSignals(out, kSystem);
        return;
    }
    if (args.size() != 3) {
        Failing(out) << usage << zvcore::endl;
        return;
    }
    const zvcore::UTF16String& section = args[2];
    // "off" suspends; every other word makes the section active.
    const bool suspend = mode == u"off";
    // Suspending or resuming happens on a real change of state. With "off" suspend is true, so a
    // section that is already suspended gets the "already off" line and no second SuspendSignaling
    // call.
    if (settings.IsSignalingSuspended(section, kSystem) == suspend) {
        out << "Signaling for " << section << " is already " << mode << "!" << zvcore::endl;
        return;
    }
    if (suspend)
        settings.SuspendSignaling(section, kSystem);
    else
        settings.ResumeSignaling(section, true, nullptr, kSystem);
    out << "Signaling for " << section << " is now " << mode << "." << zvcore::endl;
}

} // namespace app::ConsoleCommands
