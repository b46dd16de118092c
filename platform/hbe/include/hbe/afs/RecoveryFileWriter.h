#pragma once
// The crash-recovery file of one document: a property list the document fills and the writer
// keeps on disk, rewritten whole at every write, so that after a crash the next run finds what the
// document was (RecoveryFileReader). The file is a property-list file holding the document kind's
// type identifier, the form's version, the run folders whose audio the list refers to (kept at
// shut-down while the record exists) and the list itself.
//
// One writer per document, used on the main thread.

#include <memory>

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {
class Dir;
class File;
} // namespace zvcore::filesupport

namespace zvcore::proplist {
class PropList;
}

namespace hbe::afs {

class RecoveryFileWriter {
public:
    /// The ending of recovery files' names.
    static constexpr char16_t kFileExtension[] = u".hvrecovery";

    /// A writer of a new file in the folder (an empty folder: recovery switched off, nothing is
    /// ever written) for documents of the type. Nothing is written yet; the folder becomes one
    /// whose records shut-down respects (AudioFileSystem::AddRecoveryFolder).
    RecoveryFileWriter(const zvcore::filesupport::Dir& folder, const zvcore::UTF16String& typeIdentifier);
    /// Leaves the file as it is: only AllDone removes it (a document destroyed without closing is
    /// as good as crashed).
    ~RecoveryFileWriter();
    RecoveryFileWriter(const RecoveryFileWriter&) = delete;
    RecoveryFileWriter& operator=(const RecoveryFileWriter&) = delete;

    /// The list the next write writes, which the document fills. With `create` it is made when
    /// there is none yet (it keeps its content between writes); without, null until then. Null
    /// always once done, or when recovery is switched off.
    zvcore::proplist::PropList* GetRecoveryPropList(bool create);
    /// Writes the file now, by safe save (the previous file stays intact when this fails).
    /// Nothing when there is no list, once done, or when recovery is switched off.
    /// @throws zvcore::filesupport::file_exception when the file cannot be written
    void WriteRecoveryDataToFile();
    /// Deletes the file and stops: nothing is written any more.
    void AllDone();
    bool IsDone() const;

    const zvcore::UTF16String& GetTypeIdentifier() const;
    /// The file the writer writes; empty when recovery is switched off.
    const zvcore::filesupport::File& GetFile() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe::afs
