#pragma once
// Deleting files the back end was told to delete (recovery files, peak files): only ever a file or
// a symbolic link, never a folder, whatever the path names. Names kept apart within one export run.

#include <memory>

#include "zvcore/UTF16String.h"

namespace zvcore::filesupport {
class File;
}

namespace hbe::fileutils {

/// Removes the file or symbolic link at the path (a link itself, not what it points to). False,
/// touching nothing, when nothing is there, when the path names a folder, or when the removal
/// fails.
bool DeleteAFile(const zvcore::filesupport::File& file);
bool DeleteAFile(const zvcore::UTF16String& path);

/// Turns `file` into a name that nothing on disk has: the name itself when it is free, else its
/// title followed by "_2", "_3" ... and its extension (as UniqueFileCreator). False, with `file`
/// made empty, for an empty file or when no free name is found. Nothing is created.
bool EnsureFilenameIsUnique(zvcore::filesupport::File& file);

/// Hands out file names of one run (the files of one batch or of one stem export) so that no name
/// is handed out twice. Names are compared exactly, letter case included. Thread-safe.
class UniqueFileCreator {
public:
    UniqueFileCreator();
    ~UniqueFileCreator();
    /// A copy hands out none of the names the original handed out so far; the two go on apart.
    UniqueFileCreator(const UniqueFileCreator& other);
    UniqueFileCreator& operator=(const UniqueFileCreator& other);

    /// Turns `file` into a name not handed out before by this creator, nor, with `avoidExisting`,
    /// the name of anything on disk: the name itself when it is free, else its title followed by
    /// "_2", "_3" ... and its extension. False, with `file` made empty, for an empty file or when
    /// no free name is found.
    bool GetUnique(zvcore::filesupport::File& file, bool avoidExisting);
    /// Forgets every name handed out.
    void Reset();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe::fileutils
