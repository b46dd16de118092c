#pragma once
// Files of the foundation library.
//
// A `File` names a file by its absolute, lexically normal path. A default-constructed `File` is
// empty: its full path is empty and it never exists. Queries never throw; operations that change
// the disk throw `file_exception` or one of its kinds (FileExceptions.h).
//
// Name parts: for "/a/song.take1.wav" `GetName` is "song.take1.wav", `GetTitle` "song.take1",
// `GetExtension(true)` ".wav" and `GetExtension(false)` "wav". A leading dot does not start an
// extension (".hidden" has the title ".hidden" and no extension).

#include <cstdint>
#include <string>

#include "zvcore/UTF16String.h"
#include "zvcore/filesupport/Dir.h"

namespace boost::posix_time {
class ptime;
}

namespace zvcore::filesupport {

class File {
public:
    File() = default;
    /// `path` is made absolute (against the current folder) and lexically normal.
    explicit File(const UTF16String& path);
    /// The file `name` in `folder`. With `allowSubPath` false, `name` must be one plain name: a
    /// name holding a separator, or "." or "..", throws `file_exception`, so that a name taken from
    /// outside cannot point elsewhere. An empty folder or name gives an empty file.
    File(const Dir& folder, const UTF16String& name, bool allowSubPath = true);

    /// The full path; empty means no file.
    UTF16String FullPath() const;
    /// The same path in UTF-8, the form the operating system takes.
    const std::string& NativePath() const { return path_; }
    bool IsEmpty() const { return path_.empty(); }

    UTF16String GetName() const;
    UTF16String GetTitle() const;
    UTF16String GetExtension(bool withDot = false) const;
    /// The folder holding the file; empty for an empty file.
    Dir Parent() const;

    /// True when something that is not a folder exists at the path (following symbolic links).
    bool Exists() const;
    /// The size in bytes. @throws file_exception when the file cannot be examined.
    std::uint64_t GetSize() const;
    /// The time of the last change, UTC. @throws file_exception when the file cannot be examined.
    boost::posix_time::ptime Modified() const;

    /// Creates the file empty. An existing file is left as it is unless `replaceExisting`, which
    /// empties it. @throws file_exception
    void Create(bool replaceExisting = false) const;
    /// Removes the file; nothing when it does not exist. @throws file_delete_exception
    void Delete() const;
    /// Copies the file's content to `target`. @throws file_exception when the source is missing,
    /// the target exists and `replaceExisting` is false, or the copy fails.
    void CopyTo(const File& target, bool replaceExisting = false) const;
    /// Moves the file to `target` (a rename within one file system, else copy and remove).
    /// @throws file_exception as CopyTo.
    void MoveTo(const File& target, bool replaceExisting = false) const;

    friend bool operator==(const File& a, const File& b) { return a.path_ == b.path_; }
    friend bool operator!=(const File& a, const File& b) { return a.path_ != b.path_; }
    friend bool operator<(const File& a, const File& b) { return a.path_ < b.path_; }

private:
    std::string path_;
};

/// True for a relative path in the normalised form that files store to refer to each other: it
/// begins with "./" or "../" (either separator, "/" or "\"), any ".." components come first, and
/// no component is empty or ".". "../Audio/kick.wav" and ".\take.wav" are normalised;
/// "Audio/kick.wav", "/abs/x.wav" and "./a/../b" are not.
bool IsNormalizedRelativePath(const UTF16String& path);

/// The file a relative path names, taken from the folder of `reference` (the file that stores the
/// path). Either separator is accepted. An absolute path is taken as it is; an empty path or an
/// empty reference gives an empty file.
File MakeFileFromPath(const UTF16String& relativePath, const File& reference);

/// The normalised relative path ("./x.wav", "../Audio/x.wav", "/" separators) from the folder of
/// `reference` to `file`; empty when either is empty.
UTF16String MakeNormalizedRelativePath(const File& file, const File& reference);

} // namespace zvcore::filesupport
