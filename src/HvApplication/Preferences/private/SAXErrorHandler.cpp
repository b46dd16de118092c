/*
 * Turns one XML parser report into a single line of text that starts with its severity and
 * position and ends with a line feed.
 */
#include "Preferences/SAXErrorHandler.h"

#include <string>

namespace app {

zvcore::UTF16String SAXErrorHandler::ComposeReport(ReportKind kind, uint64_t line, uint64_t column,
                                                   const zvcore::UTF16String& publicId,
                                                   const zvcore::UTF16String& systemId,
                                                   const zvcore::UTF16String& message)
{
    zvcore::UTF16String text;
    switch (kind) {
    case ReportKind::Error: text = u"XML ERROR: (line: "; break;
    case ReportKind::FatalError: text = u"XML FATAL ERROR: (line: "; break;
    case ReportKind::Warning: text = u"XML WARNING: (line: "; break;
    }
    text += zvcore::AsciiToUTF16(std::to_string(line));
    text += u", col: ";
    text += zvcore::AsciiToUTF16(std::to_string(column));
    text += u") ";
    // The brackets appear when at least one id is set: with only the system id a.xml the text has
    // "[ a.xml] " before the message.
    if (!publicId.empty() || !systemId.empty())
        text += u"[" + publicId + u" " + systemId + u"] ";
    text += message;
    text += u"\n";
    return text;
}

} // namespace app
