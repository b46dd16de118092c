#pragma once
// File-name and path helpers of the foundation library, with this platform's rules: a file name
// may hold any character but "/" and NUL, and the only names the system reserves are "." and "..".

#include "zvcore/UTF16String.h"

namespace zvcore::utility {

class FileUtils {
public:
    /// The separator of this platform's paths.
    static constexpr char16_t kFilePathSeparator = u'/';
    /// The separator of stored Windows-style relative paths (templates, session files).
    static constexpr char16_t kFilePathSeparator_WIN = u'\\';

    /// The characters no file name may hold: "/" and NUL.
    static UTF16String GetIllegalFilenameCharacters();

    /// Makes `name` usable as a file name, in place: every illegal character becomes `replacement`
    /// (or is dropped when `replacement` is NUL), and a reserved name ("." or "..") has each of its
    /// dots replaced (by "_" when `replacement` is NUL or itself a dot). A replacement that is
    /// itself illegal counts as NUL. Returns true when the name had to change.
    static bool ReplaceIllegalFileNameCharacters(UTF16String& name, char16_t replacement);

    /// `folder` and `name` joined by one separator: no separator is doubled, an empty folder gives
    /// `name`, an empty name gives `folder`.
    static UTF16String BuildPathSpec(const UTF16String& folder, const UTF16String& name);

    /// The path in `folder` of a name nothing there has yet: `title` followed by `extension` (with
    /// its dot, or empty) when free, else the title with "_2", "_3" ... before the extension.
    /// Empty when no free name is found.
    static UTF16String UniqueFileName(const UTF16String& folder, const UTF16String& title,
                                      const UTF16String& extension);

    /// True when a file (not a folder) exists at `path`.
    static bool FileExists(const UTF16String& path);
    /// Creates the folder at `path` with the folders above it; true when it exists afterwards.
    static bool EnsureDirectoryExists(const UTF16String& path);
    /// Copies the file `source` to `target`, replacing it; false when that fails.
    static bool Copy(const UTF16String& source, const UTF16String& target);

    /// The name of the volume holding `path` (filesupport/VolumeTable.h): its label, else its mount
    /// point's last name, "/" for an unlabelled root. Empty when the path lies on no volume (a
    /// pseudo file system) or is not absolute. The mount table is read at each call.
    static UTF16String GetVolumeNameForPath(const UTF16String& path);
    /// Volumes have no drive letters here: always 0.
    static UTF16Char GetDriveLetterForPath(const UTF16String& path);
};

/// The form in which two texts compare equal when they name the same thing. Mode 0 (a file path):
/// absolute (against the current folder) and lexically normal, without a trailing separator, and
/// with letter case kept, since this platform's file names are case-sensitive. An empty path, and
/// one holding a NUL, give an empty text. @throws std::invalid_argument for any other mode.
UTF16String NormalizedString(const UTF16String& text, int mode);

} // namespace zvcore::utility
