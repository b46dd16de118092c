/*
 * Helpers for file names and paths: cleaning and joining names, finding an unused one, creating
 * folders and copying files. Paths come in as UTF-16 and are turned into native ones by the File
 * and Dir classes before the standard filesystem library sees them. Filesystem calls use the
 * error-code forms, so failures come back as false or an empty string.
 */
#include "zvcore/utility/FileUtils.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "filesupport/NativePath.h"

#include "zvcore/filesupport/Dir.h"
#include "zvcore/filesupport/File.h"
#include "zvcore/filesupport/VolumeTable.h"

namespace zvcore::utility {

namespace fs = std::filesystem;

namespace {
bool IsIllegal(char16_t c) { return c == u'/' || c == u'\0'; }
} // namespace

// The length is given because the second character is a null, which would otherwise end the
// string.
UTF16String FileUtils::GetIllegalFilenameCharacters() { return UTF16String(u"/\0", 2); }

bool FileUtils::ReplaceIllegalFileNameCharacters(UTF16String& name, char16_t replacement)
{
    // A replacement that is itself illegal counts as none, and illegal characters are then
    // removed: "a/b" becomes "a_b" with '_' but "ab" with '/'.
    if (IsIllegal(replacement))
        replacement = u'\0';
    UTF16String out;
    out.reserve(name.size());
    for (char16_t c : name) {
        if (!IsIllegal(c))
            out += c;
        else if (replacement != u'\0')
            out += replacement;
    }
    // These two names mean directories, so they cannot stand as file names. Tested after the
    // replacement, which can produce them: "./." without a replacement becomes "..", and then
    // "__".
    if (out == u"." || out == u"..") {
        char16_t dot = (replacement == u'\0' || replacement == u'.') ? u'_' : replacement;
        out.assign(out.size(), dot);
    }
    bool changed = out != name;
    name = std::move(out);
    return changed;
}

UTF16String FileUtils::BuildPathSpec(const UTF16String& folder, const UTF16String& name)
{
    if (folder.empty())
        return name;
    if (name.empty())
        return folder;
    UTF16String joined = folder;
    // Stops at one character so that the root "/" survives. "/a//" and "/b" give "/a/b"; "/" and
    // "b" give "/b".
    while (joined.size() > 1 && joined.back() == kFilePathSeparator)
        joined.pop_back();
    size_t skip = 0;
    while (skip < name.size() && name[skip] == kFilePathSeparator)
        ++skip;
    if (joined.back() != kFilePathSeparator)
        joined += kFilePathSeparator;
    joined.append(name, skip, UTF16String::npos);
    return joined;
}

bool FileUtils::FileExists(const UTF16String& path) { return filesupport::File(path).Exists(); }

UTF16String FileUtils::UniqueFileName(const UTF16String& folder, const UTF16String& title, const UTF16String& extension)
{
    for (int n = 1; n < 100000; ++n) {
        // The first try is the plain title, then "Title_2", "Title_3" and so on.
        const UTF16String name = n == 1 ? title + extension : title + u"_" + UTF8to16(std::to_string(n)) + extension;
        const UTF16String path = BuildPathSpec(folder, name);
        std::error_code ec;
        // The link itself is looked at, not its target, so a dangling symbolic link also counts as
        // taken.
        if (!fs::exists(fs::symlink_status(filesupport::File(path).NativePath(), ec)))
            return path;
    }
    // All 99,999 candidates were taken; callers must check for the empty result.
    return UTF16String();
}

bool FileUtils::EnsureDirectoryExists(const UTF16String& path)
{
    filesupport::Dir dir(path);
    if (dir.IsEmpty())
        return false;
    std::error_code ec;
    fs::create_directories(dir.NativePath(), ec);
    // The outcome decides, not the error code: a folder that was already there gives true.
    return dir.Exists();
}

bool FileUtils::Copy(const UTF16String& source, const UTF16String& target)
{
    filesupport::File from(source), to(target);
    if (!from.Exists() || to.IsEmpty())
        return false;
    // Must come before the copy, since copy_file reports an error when both paths are the same
    // file.
    if (from == to)
        return true;
    std::error_code ec;
    fs::copy_file(from.NativePath(), to.NativePath(), fs::copy_options::overwrite_existing, ec);
    return !ec;
}

UTF16String FileUtils::GetVolumeNameForPath(const UTF16String& path)
{
    return UTF8to16(filesupport::volumes::CurrentVolumeNameForPath(UTF16to8(path)));
}

// Paths have no drive letters here, so the answer is 0 for every path.
UTF16Char FileUtils::GetDriveLetterForPath(const UTF16String&) { return 0; }

UTF16String NormalizedString(const UTF16String& text, int mode)
{
    // Mode 0 is the only one accepted; it applies the same normalization as native paths get.
    if (mode != 0)
        throw std::invalid_argument("NormalizedString: unknown mode " + std::to_string(mode));
    return UTF8to16(filesupport::detail::NormalNativePath(text));
}

} // namespace zvcore::utility
