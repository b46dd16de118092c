/*
 * Connects the auto-save manager's callbacks to the host's output: a status is formatted and
 * handed to the print function, a failure goes to standard error and sets a flag. The callbacks
 * sit on the manager's single instance from the printer's construction to its destruction.
 */
#include "AutoSaveStatus.h"

#include <cmath>
#include <cstdio>

#include "CommandRunner.h"
#include "Session/AutoSaveManager.h"

namespace hvhost {

std::string FormatAutoSaveStatus(const zvcore::UTF16String& message, double seconds)
{
    char number[64];
    std::snprintf(number, sizeof number, "%.2f", std::isfinite(seconds) ? seconds : 0.0);
    std::string text = zvcore::UTF16to8(message);
    const std::string placeholder = "@0";
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at)) {
        text.replace(at, placeholder.size(), number);
        // Skips the number just written, so the search goes on behind it: "@0 s, @0" with 1.5
        // becomes "1.50 s, 1.50".
        at += std::char_traits<char>::length(number);
    }
    return "status " + text;
}

AutoSaveStatusPrinter::AutoSaveStatusPrinter(boost::function<void(const std::string&)> print)
{
    if (!print)
        print = [](const std::string& line) {
            // Like progress, a quiet run leaves them out.
            if (IsQuiet())
                return;
            StandardOutput() << zvcore::UTF8to16(line) << zvcore::endl;
            StandardOutput().Flush();
        };
    app::AutoSaveManager::GetInstance().SetDisplayStatusFunction(
        [print](const zvcore::UTF16String& message, double seconds) { print(FormatAutoSaveStatus(message, seconds)); });
    // The callback shares ownership of the flag, so a copy of it that outlives the printer still
    // writes to valid memory.
    app::AutoSaveManager::GetInstance().SetDisplayFailureFunction([failed = failed_](const zvcore::UTF16String& message) {
        *failed = true;
        std::fprintf(stderr, "hvhost: %s\n", zvcore::UTF16to8(message).c_str());
        std::fflush(stderr);
    });
}

AutoSaveStatusPrinter::~AutoSaveStatusPrinter()
{
    app::AutoSaveManager::GetInstance().SetDisplayStatusFunction({});
    app::AutoSaveManager::GetInstance().SetDisplayFailureFunction({});
}

} // namespace hvhost
