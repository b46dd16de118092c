/*
 * Prints the sound panel's data as text lines: one command lists the modes and clip types, the
 * other the sections of a single mode with their parameters and controls. Both start from the mode
 * descriptor cache, and the second also has the factory build a definition from each section's
 * configuration. Lines are put together in UTF-8 and converted to UTF-16 only in WriteLine.
 * RegisterTonewiseConsoleCommands ties the typed names to the two command classes.
 */
#include "Console/TonewiseConsoleCommands.h"

#include <sstream>

#include "Localization/LocString.h"
#include "tonewise/ClipType.h"
#include "tonewise/Factory.h"
#include "tonewise/ModeDescriptors.h"
#include "zvcore/UTF16Streams.h"

namespace app::ConsoleCommands {

namespace {

void WriteLine(zvcore::UTF16OutputStream& out, const std::string& text)
{
    out << zvcore::utility::UTF8to16(text) << zvcore::endl;
}

// Turns the localized text back into UTF-8 so that it can be joined with the other std::string
// parts of a line.
std::string Localized(const char* key) { return zvcore::utility::UTF16to8(GetLocString(key)); }

std::string Join(const std::vector<std::string>& items)
{
    std::string joined;
    // The comma goes in front of an item once there is text before it, so "3" and "7" give "3,7"
    // and an empty list gives an empty string.
    for (const std::string& item : items)
        joined += (joined.empty() ? "" : ",") + item;
    return joined;
}

/// The mode the arguments name, or null.
const tonewise::AdjustmentsModeDescriptor* FindMode(const zvcore::UTF16String& arguments)
{
    // The whole argument text is the key, without trimming or splitting, so a stray blank becomes
    // part of the mode ID that is looked up.
    return tonewise::ModeDescriptorCache::Get().FindDescriptor(zvcore::utility::UTF16to8(arguments));
}

void WriteParam(zvcore::UTF16OutputStream& out, const tonewise::ParamDefinition& p)
{
    std::ostringstream line;
    line << "  param " << p.GetID() << ' ' << p.GetName() << " \"" << p.GetDisplayName() << "\" "
         << p.GetConstantName() << " min=" << p.GetMinValue() << " max=" << p.GetMaxValue()
         << " default=" << p.GetDefaultValue() << " flags=" << p.GetFlags();
    WriteLine(out, line.str());
}

void WriteControl(zvcore::UTF16OutputStream& out, const tonewise::ControlDefinition& c)
{
    std::vector<std::string> params;
    // Only the map's keys are printed, as numbers that can be matched with the IDs on the param
    // lines.
    for (const auto& entry : c.GetParameterMap())
        params.push_back(std::to_string(entry.first));
    std::ostringstream line;
    line << "  control " << c.GetControlKey() << " effect=" << zvcore::utility::UTF16to8(c.GetComponentID())
         << " enable=" << c.GetEnableParamID() << " params=" << Join(params)
         << (c.GetCPUIntensive() ? " cpu-intensive" : "");
    WriteLine(out, line.str());
}

} // namespace

void ListTonewiseModes::Execute(const zvcore::UTF16String&, zvcore::UTF16OutputStream& out)
{
    // The arguments are ignored, so extra text after the command name does no harm.
    for (const tonewise::AdjustmentsModeDescriptor& mode : tonewise::ModeDescriptorCache::Get().GetDescriptors())
        WriteLine(out, "mode " + mode.GetModeID() + " type=" + std::to_string(mode.GetClipType()) + " \"" +
                           Localized(mode.GetDisplayNameKey().c_str()) + "\" sections=" + Join(mode.GetSections()));
    // Types are numbered from 0 to kClipTypeCount - 1. These lines give the names for the type=
    // numbers in the mode lines above.
    for (int type = 0; type < tonewise::kClipTypeCount; ++type)
        WriteLine(out, "type " + std::to_string(type) + " \"" + Localized(tonewise::GetClipTypeNameKey(type)) + "\"");
}

void ListTonewiseSections::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    const tonewise::AdjustmentsModeDescriptor* mode = FindMode(arguments);
    // Empty arguments get no help text of their own. They go through the same lookup, and the
    // message quotes the text so that an empty or padded name can be seen.
    if (!mode) {
        zvcore::console::ReportCommandFailure();
        WriteLine(out, "Failure.  No such mode: \"" + zvcore::utility::UTF16to8(arguments) +
                           "\" (tonewise.modes lists them).");
        return;
    }
    for (const std::string& model : mode->GetSections()) {
        // Both objects are created afresh for each section, so nothing from the previous section
        // can carry over into this one.
        zvcore::proplist::PropList configuration;
        tonewise::SectionDefinition definition;
        // The order matters: the factory runs only after the configuration has been fetched. The
        // first section that fails ends the command, but lines already written for earlier
        // sections stay in the output.
        if (!mode->GetModelConfiguration(model, configuration) ||
            !tonewise::factory::CreateSectionModelDefinition(model, configuration, definition)) {
            zvcore::console::ReportCommandFailure();
            WriteLine(out, "Failure.  The configuration of " + model + " cannot be read.");
            return;
        }
        WriteLine(out, "section " + model + " key=" + definition.GetSectionKey() + " \"" +
                           zvcore::utility::UTF16to8(definition.GetDisplayName()) +
                           "\" enable=" + std::to_string(definition.GetEnableParam().GetID()));
        for (const tonewise::ParamDefinition& p : definition.GetParamDefinitions())
            WriteParam(out, p);
        for (const tonewise::ControlDefinition& c : definition.GetControlDefinitions())
            WriteControl(out, c);
    }
}

void RegisterTonewiseConsoleCommands()
{
    // The registry is given the address of Create, not a command object. The failure message in
    // ListTonewiseSections mentions tonewise.modes by name, so renaming the command means changing
    // that text and the help too.
    zvcore::console::CommandRegistry::RegisterCommand(
        u"tonewise.modes", u"tonewise.modes - lists the sound panel's modes, mix types and sections",
        &ListTonewiseModes::Create);
    zvcore::console::CommandRegistry::RegisterCommand(
        u"tonewise.sections",
        u"tonewise.sections <mode> - lists each section of a mode with its parameters and controls",
        &ListTonewiseSections::Create);
}

} // namespace app::ConsoleCommands
