/*
 * Holds one absolute, normalised native path and works on it, from splitting the name to system
 * calls on the file. The public constructors pass their input through NormalNativePath or
 * JoinNativePath, so the name methods can cut at the last slash without further checks. An empty
 * path_ means no file, and the methods that touch the disk test for it before they act. Their
 * failures are thrown as file_exception or file_delete_exception. The free functions at the end
 * convert between a File and a path relative to the folder of a reference file.
 */
#include "zvcore/filesupport/File.h"

#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "NativePath.h"
#include "zvcore/filesupport/FileExceptions.h"

namespace zvcore::filesupport {

namespace fs = std::filesystem;
using namespace detail;

File::File(const UTF16String& path) : path_(NormalNativePath(path)) {}

File::File(const Dir& folder, const UTF16String& name, bool allowSubPath)
{
    std::string utf8 = UTF16to8(name);
    // A plain name must stay directly in its folder: with the folder /a, the name ../b would be
    // normalised to /b. The path for the exception is joined by hand, so the message shows the
    // name as it was given.
    if (!allowSubPath && (utf8.find('/') != std::string::npos || utf8 == "." || utf8 == "..")) {
        File bad;
        bad.path_ = folder.NativePath() + "/" + utf8;
        throw file_exception(bad, u"@0 does not name a file in its folder.");
    }
    path_ = JoinNativePath(folder.NativePath(), utf8);
}

UTF16String File::FullPath() const { return UTF8to16(path_); }

UTF16String File::GetName() const { return UTF8to16(LastComponent(path_)); }

namespace {
/// Position of the dot that starts the extension of a file name, npos when there is none.
size_t ExtensionDot(std::string_view name)
{
    size_t dot = name.rfind('.');
    // A dot at the very start does not begin an extension: .profile has none, while a.tar.gz
    // splits at index 5 into the title a.tar and the extension gz.
    return (dot == std::string_view::npos || dot == 0) ? std::string_view::npos : dot;
}
} // namespace

UTF16String File::GetTitle() const
{
    std::string_view name = LastComponent(path_);
    return UTF8to16(name.substr(0, ExtensionDot(name)));
}

UTF16String File::GetExtension(bool withDot) const
{
    std::string_view name = LastComponent(path_);
    size_t dot = ExtensionDot(name);
    if (dot == std::string_view::npos)
        return {};
    return UTF8to16(name.substr(withDot ? dot : dot + 1));
}

Dir File::Parent() const
{
    if (path_.empty())
        return {};
    return Dir(ParentPath(path_), Dir::NativeTag{});
}

bool File::Exists() const
{
    struct stat st;
    // stat follows symbolic links, so a link whose target is gone does not count as existing. Only
    // folders are excluded; a device or a pipe passes.
    return !path_.empty() && ::stat(path_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::uint64_t File::GetSize() const
{
    struct stat st;
    if (path_.empty() || ::stat(path_.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        throw file_exception(*this, u"The file @0 cannot be examined.");
    return static_cast<std::uint64_t>(st.st_size);
}

boost::posix_time::ptime File::Modified() const
{
    struct stat st;
    if (path_.empty() || ::stat(path_.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        throw file_exception(*this, u"The file @0 cannot be examined.");
    // The result is in UTC, and the nanoseconds are cut rather than rounded: 1999 ns adds 1
    // microsecond.
    return boost::posix_time::from_time_t(st.st_mtim.tv_sec) +
           boost::posix_time::microseconds(st.st_mtim.tv_nsec / 1000);
}

void File::Create(bool replaceExisting) const
{
    if (path_.empty())
        throw file_exception(*this, u"No file was given to create.");
    // Without O_TRUNC an existing file is merely opened and closed again: its content stays and no
    // error is raised.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replaceExisting ? O_TRUNC : 0);
    int fd = ::open(path_.c_str(), flags, 0666);
    if (fd < 0)
        throw file_exception(*this, u"The file @0 could not be created.");
    ::close(fd);
}

void File::Delete() const
{
    if (path_.empty())
        throw file_delete_exception(*this, u"No file was given to delete.");
    // A file that is already gone counts as deleted, so a repeated call succeeds.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        throw file_delete_exception(*this);
}

void File::CopyTo(const File& target, bool replaceExisting) const
{
    if (!Exists())
        throw file_exception(*this, u"The file @0 does not exist.");
    if (target.path_.empty())
        throw file_exception(target, u"No file was given to copy to.");
    // copy_file reports an error when both paths are the same file, so equal paths have to return
    // before it.
    if (target.path_ == path_)
        return;
    std::error_code ec;
    auto options = replaceExisting ? fs::copy_options::overwrite_existing : fs::copy_options::none;
    if (!fs::copy_file(path_, target.path_, options, ec) || ec)
        throw file_exception(target, u"The file could not be copied to @0.");
}

void File::MoveTo(const File& target, bool replaceExisting) const
{
    if (!Exists())
        throw file_exception(*this, u"The file @0 does not exist.");
    if (target.path_.empty())
        throw file_exception(target, u"No file was given to move to.");
    if (target.path_ == path_)
        return;
    if (!replaceExisting) {
        struct stat st;
        // lstat looks at the name itself, so even a link that leads nowhere counts as existing.
        // The test is needed because rename replaces an existing file silently.
        if (::lstat(target.path_.c_str(), &st) == 0)
            throw file_exception(target, u"The file @0 exists already.");
    }
    if (::rename(path_.c_str(), target.path_.c_str()) == 0)
        return;
    if (errno != EXDEV)
        throw file_exception(target, u"The file could not be moved to @0.");
    // rename cannot cross file systems (EXDEV), so the content is copied instead. CopyTo throws
    // before Delete is reached, so a failed copy leaves the source in place.
    CopyTo(target, replaceExisting);
    Delete();
}

// Relative paths --------------------------------------------------------------------------------

namespace {

/// Splits at either separator.
std::vector<std::u16string_view> SplitPath(std::u16string_view path)
{
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    // The extra step at i == path.size() pushes the last part, so a trailing separator yields an
    // empty one, which IsNormalizedRelativePath then refuses.
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == u'/' || path[i] == u'\\') {
            parts.push_back(path.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

} // namespace

// The path needs a prefix of one "." or of one or more "..", then at least one ordinary part: ./a
// and ../../b/c pass, while a/b, ../.. and ./../a do not.
bool IsNormalizedRelativePath(const UTF16String& path)
{
    std::vector<std::u16string_view> parts = SplitPath(path);
    if (parts.size() < 2)
        return false;
    size_t i = 0;
    if (parts[0] == u".") {
        i = 1;
    } else {
        while (i < parts.size() && parts[i] == u"..")
            ++i;
        if (i == 0)
            return false;
    }
    if (i == parts.size())
        return false;
    for (; i < parts.size(); ++i)
        if (parts[i].empty() || parts[i] == u"." || parts[i] == u"..")
            return false;
    return true;
}

File MakeFileFromPath(const UTF16String& relativePath, const File& reference)
{
    if (relativePath.empty())
        return {};
    UTF16String path = relativePath;
    for (char16_t& c : path)
        if (c == u'\\')
            c = u'/';
    // An absolute path stands on its own, so the reference may be empty here.
    if (path.front() == u'/')
        return File(path);
    if (reference.IsEmpty())
        return {};
    return File(reference.Parent(), path);
}

UTF16String MakeNormalizedRelativePath(const File& file, const File& reference)
{
    if (file.IsEmpty() || reference.IsEmpty())
        return {};
    fs::path from(reference.Parent().NativePath());
    fs::path rel = fs::path(file.NativePath()).lexically_relative(from);
    if (rel.empty())
        return {};
    std::string text = rel.string();
    // With the reference /a/b/r.txt, the file /a/c/x.txt gives ../c/x.txt as it is, while
    // /a/b/x.txt gives x.txt and needs the ./ that IsNormalizedRelativePath demands.
    if (text.rfind("../", 0) != 0)
        text = "./" + text;
    return UTF8to16(text);
}

} // namespace zvcore::filesupport
