/*
 * Runs command lines one at a time, holding what each prints until its result is known. RunLines
 * hands each line to RunLine, which splits it, runs the callback and sends malformed lines through
 * FailLine. Usage errors from any path set one shared flag, which nothing here clears, so a later
 * line that runs well does not undo it.
 */
#include "LineRunner.h"

#include "CommandRunner.h"
#include "EditSupport.h"
#include "UserDocuments.h"

namespace hvhost {

namespace {

bool usageErrorSeen = false;

bool IsUsageMessage(const std::string& why)
{
    // The search at position 0 tests the beginning only: "expected a number" counts, "a number was
    // expected" does not.
    return why == "no verb" || why == "unknown verb" || why.rfind("expected ", 0) == 0;
}

} // namespace

bool FailLine(zvcore::UTF16OutputStream& err, const std::string& kind, const std::string& line, const std::string& why,
              bool usage)
{
    if (usage || IsUsageMessage(why))
        NoteUsageError();
    err << zvcore::UTF8to16(kind) << u" \"" << zvcore::UTF8to16(line) << u"\": " << zvcore::UTF8to16(why)
        << zvcore::endl;
    err.Flush();
    return false;
}

void NoteUsageError() { usageErrorSeen = true; }

bool UsageErrorSeen() { return usageErrorSeen; }

bool RunLine(const std::string& kind, const std::string& line, zvcore::UTF16OutputStream& out, const LineRun& run)
{
    Words words;
    std::string why;
    if (!SplitLine(line, words, why))
        return FailLine(ErrorOutput(), kind, line, why, true);
    // Taken before the callback runs, so that the documents it makes can be told from those
    // already open.
    const std::vector<zvcore::utility::Guid> before = OpenDocumentIDs();
    bool ran = false;
    try {
        ran = run(line, out);
    } catch (const UsageError& error) {
        out.Flush();
        NoteUsageError();
        ErrorOutput() << zvcore::UTF8to16(error.what()) << zvcore::endl;
        ErrorOutput().Flush();
        return false;
    }
    if (ran)
        NoteNewDocuments(before);
    return ran;
}

bool RunLines(const std::string& kind, const std::vector<std::string>& lines, zvcore::UTF16OutputStream& out,
              bool keepGoing, const LineRun& run)
{
    bool allRan = true;
    for (const std::string& line : lines) {
        HeldOutput& printed = HeldOutput::Make();
        printed.Stream() << zvcore::UTF8to16(line) << zvcore::endl;
        const bool ran = RunLine(kind, line, printed.Stream(), run);
        // A null target drops the held text, echo included.
        printed.SendTo(ran ? &out : nullptr);
        out.Flush();
        if (!ran) {
            allRan = false;
            if (!keepGoing)
                break;
        }
    }
    return allRan;
}

} // namespace hvhost
