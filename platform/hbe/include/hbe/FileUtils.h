#pragma once
// Deleting files the back end was told to delete (recovery files, peak files): only ever a file or
// a symbolic link, never a folder, whatever the path names. Names kept apart within one export run.

#include <cstdint>
#include <memory>
#include <string>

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

/// A name taken on disk by an empty file made under it exclusively and held under a lock (an
/// exclusive `flock`) until the claim is released: a claim whose lock is free belongs to a run that
/// ended without writing (killed, say), and a later run takes it over. The writer that fills the
/// name renames its finished file over the claim, then the claim is released; one that fails or is
/// cancelled calls `Remove`. Copies share one lock, released with the last of them.
class FileClaim {
public:
    FileClaim() = default;
    /// True when nothing was claimed (the name was handed out without creating a file).
    bool IsEmpty() const { return path_.empty(); }
    /// Whether the claim took over the empty file of a run that had ended without writing.
    bool TookOver() const { return tookOver_; }
    /// Removes the claimed file when it is still the empty file the claim made (never a file a
    /// writer put in its place, nor another file since made under the name), and releases the
    /// lock. True when removed.
    bool Remove() const;
    /// Lets the lock go (the claim's file was written over, or is no longer wanted). The name is
    /// left as it is.
    void Release() const;

private:
    friend class UniqueFileCreator;
    struct Lock;
    std::string path_;
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    bool tookOver_ = false;
    std::shared_ptr<Lock> lock_;
};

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
    /// With `avoidExisting` the name is claimed: an empty file is created under it exclusively and
    /// held locked, so that other creators, in this process or in others sharing the folder, never
    /// take it too (`claim` tells which file to remove should the write fail); an empty file there
    /// whose lock is free (the claim of a run that ended without writing it) is taken over. Where
    /// the folder refuses the claim (missing, not writable) the name is handed out unclaimed and
    /// its write fails there.
    /// Without a claim to hold, the name's empty file is left unlocked at once: a later run may
    /// take it over until it is written.
    bool GetUnique(zvcore::filesupport::File& file, bool avoidExisting);
    bool GetUnique(zvcore::filesupport::File& file, bool avoidExisting, FileClaim& claim);
    /// Forgets every name handed out.
    void Reset();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace hbe::fileutils
