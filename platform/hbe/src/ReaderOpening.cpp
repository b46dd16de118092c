/*
 * Opens a regular file and hands back its raw descriptor, or turns the reader's failure status
 * into a readable sentence; the second overload wraps the first and stores that sentence as UTF-16
 * in an outcome.
 */
#include "ReaderOpening.h"

#include <cerrno>
#include <cstring>

#include "zvcore/filesupport/RegularFileReader.h"

namespace hbe {

int OpenRegularFile(const std::string& path, struct stat& st, std::string& why)
{
    using Reader = zvcore::filesupport::RegularFileReader;
    Reader in(path);
    // Release passes the descriptor on to the caller, who must close it.
    if (in.IsOpen() && ::fstat(in.Descriptor(), &st) == 0)
        return in.Release();
    const std::string quoted = "The file \"" + path + "\"";
    switch (in.GetStatus()) {
    case Reader::Status::Missing: why = quoted + " does not exist."; break;
    case Reader::Status::NotRegular:
        why = quoted + (in.ErrorNumber() == EISDIR ? " is a folder." : " cannot be read: it is not a regular file.");
        break;
    default: {
        const int error = in.ErrorNumber();
        std::string text = error == EACCES || error == EPERM ? "permission denied" : std::strerror(error);
        // The text lands mid-sentence, so an ASCII capital is lowered: "Input/output error"
        // becomes "input/output error".
        if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
            text[0] = char(text[0] - 'A' + 'a');
        why = quoted + " cannot be read: " + text + ".";
        break;
    }
    }
    return -1;
}

int OpenRegularFile(const std::string& path, struct stat& st, OpenOutcome& outcome)
{
    std::string why;
    const int fd = OpenRegularFile(path, st, why);
    // A successful open leaves `outcome` untouched.
    if (fd < 0) {
        outcome.failure = OpenFailure::kCannotOpen;
        outcome.errorText = zvcore::UTF8to16(why);
    }
    return fd;
}

} // namespace hbe
