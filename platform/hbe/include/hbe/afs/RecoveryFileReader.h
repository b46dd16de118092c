#pragma once
// Reads a crash-recovery file that RecoveryFileWriter wrote. A file that is missing, damaged,
// empty, not a recovery file or of another version of the form gives an empty type identifier and
// no list; nothing of such a file is trusted.

#include <memory>
#include <vector>

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {
class File;
}

namespace zvcore::proplist {
class PropList;
}

namespace hbe::afs {

class RecoveryFileReader {
public:
    /// Reads the whole file now.
    explicit RecoveryFileReader(const zvcore::filesupport::File& file);
    ~RecoveryFileReader();
    RecoveryFileReader(const RecoveryFileReader&) = delete;
    RecoveryFileReader& operator=(const RecoveryFileReader&) = delete;

    /// The document kind's type identifier; empty for a file that could not be read.
    const zvcore::UTF16String& GetTypeIdentifier() const;
    /// The document's list, owned by the reader; null for a file that could not be read.
    const zvcore::proplist::PropList* GetRecoveryPropList() const;
    /// The run folders whose audio the list refers to.
    const std::vector<zvcore::UTF16String>& GetRunFolders() const;
    /// Why the file could not be read; empty when it was.
    const zvcore::UTF16String& GetErrorText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe::afs
