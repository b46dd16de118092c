#pragma once
// Writing a file in place of another, safely: the writer fills a temporary file beside the
// destination and `AllDone(true)` puts it in the destination's place in one step. A helper
// destroyed without that (the writer failed, threw or was cancelled) removes the temporary file
// and leaves the destination as it was.

#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/SafeSave.h"

namespace hbe::utility {

class SafeSaveHelper {
public:
    explicit SafeSaveHelper(const zvcore::filesupport::File& destination);
    ~SafeSaveHelper();
    SafeSaveHelper(const SafeSaveHelper&) = delete;
    SafeSaveHelper& operator=(const SafeSaveHelper&) = delete;

    const zvcore::filesupport::File& GetDestination() const;
    /// The temporary file to write, created empty on the first call.
    /// @throws zvcore::filesupport::file_exception when the destination's folder is missing or not
    /// writable.
    const zvcore::filesupport::File& GetWriteFile();
    /// With `commit`, flushes the written file and renames it over the destination; otherwise
    /// removes it. Nothing after the first call.
    /// @throws zvcore::filesupport::file_exception when the commit fails (the destination stays).
    void AllDone(bool commit);

private:
    zvcore::filesupport::SafeSave save_;
    bool done_ = false;
};

} // namespace hbe::utility
