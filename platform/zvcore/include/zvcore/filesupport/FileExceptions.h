#pragma once
// Exceptions of the file and folder classes. Each carries the file or folder and a message whose
// "@0" stands for the full path; `what()` gives the message with the path filled in, as UTF-8.

#include <stdexcept>

#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"

namespace zvcore::filesupport {

class file_exception : public std::runtime_error {
public:
    explicit file_exception(const File& file, const UTF16String& message = u"File error: @0");

    const File& GetFile() const { return file_; }
    /// The message with "@0" still in it.
    const UTF16String& GetMessageTemplate() const { return template_; }
    /// The message with the path filled in.
    UTF16String GetMessage() const;

private:
    File file_;
    UTF16String template_;
};

/// A file that could not be removed.
class file_delete_exception : public file_exception {
public:
    explicit file_delete_exception(const File& file,
                                   const UTF16String& message = u"The file @0 could not be deleted.")
        : file_exception(file, message)
    {
    }
};

class dir_exception : public std::runtime_error {
public:
    explicit dir_exception(const Dir& dir, const UTF16String& message = u"Folder error: @0");

    const Dir& GetDir() const { return dir_; }
    const UTF16String& GetMessageTemplate() const { return template_; }
    UTF16String GetMessage() const;

private:
    Dir dir_;
    UTF16String template_;
};

} // namespace zvcore::filesupport
