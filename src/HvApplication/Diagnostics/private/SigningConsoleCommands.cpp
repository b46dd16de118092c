/*
 * Gives the debug console two yes-or-no queries about signing. RegisterCommands hands the registry
 * each name, help text and creator; Execute of the created command then treats the whole argument
 * text as one value and writes a single line.
 */
#include "Diagnostics/SigningConsoleCommands.h"

#include "Diagnostics/FolderSignature.h"
#include "zvcore/LanguageSigning.h"

namespace kpxsign::ConsoleCommands {

// The header's extern declaration gives these constants external linkage; a const pointer would
// otherwise be private to this source.
const char16_t* const kVerifyName = u"kpxsign.Verify";
const char16_t* const kVerifyHelp = u"kpxsign.Verify - Verifies if a path is signed";
const char16_t* const kLanguageRequiresSigningName = u"kpxsign.LanguageRequiresSigning";
const char16_t* const kLanguageRequiresSigningHelp =
    u"kpxsign.LanguageRequiresSigning - Verifies if an ISO language code (e.g. \"en_US\" requires a signature)";

void Verify::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    if (arguments.empty()) {
        // Only a missing argument counts as a failed command; an answer of "False" does not.
        zvcore::console::ReportCommandFailure();
        out << u"Usage: " << kVerifyName << u" /path/to/folder" << zvcore::endl;
        return;
    }
    // "False" covers a folder that does not exist as well as one with a bad signature or another
    // signer.
    const bool signedByMaker = VerifyFolderSignature(zvcore::filesupport::Dir(arguments));
    out << (signedByMaker ? u"True" : u"False") << zvcore::endl;
}

zvcore::console::Command* Verify::Create(const zvcore::UTF16String& name, const zvcore::UTF16String& help)
{
    return new Verify(name, help);
}

void LanguageRequiresSigning::Execute(const zvcore::UTF16String& arguments, zvcore::UTF16OutputStream& out)
{
    // The same convention as in Verify: flag the failure first, then print the usage line.
    if (arguments.empty()) {
        zvcore::console::ReportCommandFailure();
        out << u"Usage: " << kLanguageRequiresSigningName << u" en_US" << zvcore::endl;
        return;
    }
    out << (zvcore::DoesLanguageRequireSigning(arguments) ? u"True" : u"False") << zvcore::endl;
}

zvcore::console::Command* LanguageRequiresSigning::Create(const zvcore::UTF16String& name,
                                                          const zvcore::UTF16String& help)
{
    return new LanguageRequiresSigning(name, help);
}

void RegisterCommands()
{
    using zvcore::console::CommandRegistry;
    // Create is static, so its address serves as a plain creator function.
    CommandRegistry::RegisterCommand(kVerifyName, kVerifyHelp, &Verify::Create);
    CommandRegistry::RegisterCommand(kLanguageRequiresSigningName, kLanguageRequiresSigningHelp,
                                     &LanguageRequiresSigning::Create);
}

} // namespace kpxsign::ConsoleCommands
