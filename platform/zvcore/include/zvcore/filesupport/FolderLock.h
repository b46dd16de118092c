#pragma once
// An advisory lock on a folder, held for the life of the object: a lock file in the folder, locked
// exclusively. Two programs that would save into the same folder take it first; the second learns
// that the folder is in use instead of writing over the first one's files. A second lock on the
// same folder fails in this process too.

#include <string>

#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"

namespace zvcore::filesupport {

class FolderLock {
public:
    /// Takes the lock of `folder` through its file `lockFileName` (made when missing), without
    /// waiting.
    FolderLock(const Dir& folder, const UTF16String& lockFileName);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool IsHeld() const { return fd_ >= 0; }
    /// True when the folder is locked by somebody else (rather than impossible to lock).
    bool IsHeldElsewhere() const { return heldElsewhere_; }
    /// Why the lock is not held, in a few words; empty when it is.
    const std::string& Why() const { return why_; }

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
    std::string why_;
};

} // namespace zvcore::filesupport
