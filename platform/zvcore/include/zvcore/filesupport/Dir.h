#pragma once
// Folders of the foundation library.
//
// A `Dir` names a folder by its absolute, lexically normal path (UTF-8 on disk, UTF-16 to callers).
// A default-constructed `Dir` is empty: no path, never exists. Queries never throw; operations that
// change the disk throw `dir_exception` (FileExceptions.h) when they fail.
//
// Folder roots. Each can be moved by an environment variable, read on every call, so tests and the
// host's --prefs option can put them in a folder of their own:
//   PrefDir         HV_PREFS_DIR,     else $XDG_CONFIG_HOME (~/.config)/Orvane/Halvern/<prefs version>
//   CommonFilesDir  HV_COMMON_DIR,    else $XDG_DATA_HOME (~/.local/share); callers add the
//                                     company, application and version folders themselves
//   TempDir         HV_TEMP_DIR,      else $XDG_STATE_HOME (~/.local/state), which survives a
//                                     reboot; callers add the company, application and version
//                                     folders themselves
//   AppDir          HV_APP_DIR,       else <install prefix>/share/Orvane/Halvern, the prefix being
//                                     the folder above the running program's folder
//   UserDocsDir     HV_DOCUMENTS_DIR, else $XDG_DOCUMENTS_DIR, else ~/Documents
// A relative value is taken relative to the current folder. PrefDir and TempDir are created when
// they are missing. A root whose path is not UTF-8 is refused: the result is an empty folder,
// never another one.
//
// Listing: BeginSubdirs, BeginFiles and BeginVolumes give input iterators (DirIterator.h, which
// callers include to use them).

#include <string>

#include <boost/function/function_fwd.hpp>

#include "zvcore/UTF16String.h"

namespace boost {
template <class T>
class shared_ptr;
}

namespace zvcore::filesupport {

class Dir;
class File;
class DirIterator;
class FileIterator;

/// Asked between entries of a listing; true ends it.
using AbortPredicate = boost::function<bool()>;
/// Asked for each entry of a listing; false leaves the entry out. An empty pointer keeps all.
using DirFilter = boost::shared_ptr<boost::function<bool(const Dir&)>>;
using FileFilter = boost::shared_ptr<boost::function<bool(const File&)>>;

/// The folder names the roots are built from (the company, the application, the preferences
/// version); the application layer holds the same values under its own constants.
extern const char16_t* const kCompanyFolderName;
extern const char16_t* const kAppFolderName;
extern const char16_t* const kPrefsVersionFolderName;

class Dir {
public:
    Dir() = default;
    /// `path` is made absolute and lexically normal; an empty path gives an empty folder.
    explicit Dir(const UTF16String& path);
    /// The folder `name` inside `parent`; `name` may be a relative path ("a/b"). An empty parent
    /// gives an empty folder.
    Dir(const Dir& parent, const UTF16String& name);

    /// The full path without a trailing separator ("/" for the root); empty for an empty folder.
    UTF16String FullPath() const;
    /// The same path in UTF-8, the form the operating system takes.
    const std::string& NativePath() const { return path_; }
    bool IsEmpty() const { return path_.empty(); }

    /// The last path component; empty for the root and for an empty folder.
    UTF16String GetName() const;
    /// The folder above; the root is its own parent; empty for an empty folder.
    Dir Parent() const;
    /// True for the root of the file system ("/").
    bool IsTopLevelDir() const;

    /// True when the path names an existing folder (following symbolic links).
    bool Exists() const;
    /// Creates the folder and any missing folders above it; nothing when it exists already.
    /// @throws dir_exception when it cannot be created or an empty folder is given.
    void Create() const;
    /// Removes the folder with everything in it; nothing when it does not exist.
    /// @throws dir_exception when something could not be removed, or for the root or an empty folder.
    void Delete() const;

    // Listing. Entries come in byte order of their names; "." and "..", names that are not UTF-8,
    // and entries that vanish while the listing runs are left out. A folder that cannot be read
    // lists nothing. Entries are examined without being opened, so a FIFO never blocks a listing.
    // `abort` (may be null; it must outlive the iteration) is asked before each entry.

    /// The folders inside this one. Symbolic links to folders are listed only when
    /// `includeLinksToFolders` (they stay links: the entry's path is the link's).
    DirIterator BeginSubdirs(bool includeLinksToFolders, AbortPredicate* abort, const DirFilter& filter) const;
    static DirIterator EndSubdirs();
    /// The regular files inside this one. Symbolic links to regular files are listed when
    /// `includeLinksToFiles`, links to folders (alias files, see ResolveIfAlias) when
    /// `includeLinksToFolders`. FIFOs, sockets, devices, dangling links and link loops never are.
    FileIterator BeginFiles(bool includeLinksToFiles, AbortPredicate* abort, bool includeLinksToFolders,
                            const FileFilter& filter) const;
    static FileIterator EndFiles();
    /// The mounted volumes, in the order of the system's mount table (VolumeTable.h says which
    /// mounts count). The list is taken when the call is made.
    static DirIterator BeginVolumes(const DirFilter& filter);
    static DirIterator EndVolumes();

    // Folder roots (see the file comment).
    static Dir PrefDir();
    static Dir CommonFilesDir();
    static Dir TempDir();
    static Dir AppDir();
    static Dir UserDocsDir();

    friend bool operator==(const Dir& a, const Dir& b) { return a.path_ == b.path_; }
    friend bool operator!=(const Dir& a, const Dir& b) { return a.path_ != b.path_; }
    friend bool operator<(const Dir& a, const Dir& b) { return a.path_ < b.path_; }

private:
    struct NativeTag {};
    Dir(std::string nativePath, NativeTag);
    friend class File;

    std::string path_;
};

namespace commondirs {
/// The application's resources folder: "Resources" in the application folder.
Dir ResourcesDir();
/// The application's plug-ins folder: "Plug-Ins" in the application folder.
Dir PluginsDir();
/// The cloud synchronisation folder. There is none on this platform: the result is an empty
/// folder, which never exists, whatever `flags` asks for.
Dir KloudsetSyncDir(int flags);
} // namespace commondirs

} // namespace zvcore::filesupport
