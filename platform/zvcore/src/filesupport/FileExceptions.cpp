/*
 * Both exception types fill the path into the message twice: at construction, as UTF-8 for the
 * runtime_error text, and again in GetMessage, which rebuilds the UTF-16 text from the template
 * and the file or folder.
 */
#include "zvcore/filesupport/FileExceptions.h"

namespace zvcore::filesupport {

file_exception::file_exception(const File& file, const UTF16String& message)
    : std::runtime_error(UTF16to8(utility::ReplaceInString(message, file.FullPath()))), file_(file),
      template_(message)
{
}

UTF16String file_exception::GetMessage() const { return utility::ReplaceInString(template_, file_.FullPath()); }

dir_exception::dir_exception(const Dir& dir, const UTF16String& message)
    : std::runtime_error(UTF16to8(utility::ReplaceInString(message, dir.FullPath()))), dir_(dir),
      template_(message)
{
}

UTF16String dir_exception::GetMessage() const { return utility::ReplaceInString(template_, dir_.FullPath()); }

} // namespace zvcore::filesupport
