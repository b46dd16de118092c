/*
 * Turns paths into one absolute, normal form and cuts that form into folder and last component.
 * The work is purely textual apart from reading the current folder for a relative path, so
 * symbolic links are not resolved. An empty result signals input that cannot be used.
 */
#include "NativePath.h"

#include <filesystem>
#include <system_error>

namespace zvcore::filesupport::detail {

namespace fs = std::filesystem;

namespace {

// Absolute, without empty, "." or ".." components and without a trailing separator: what
// normalising would give back unchanged. Most paths the program passes around already are.
bool IsNormalAbsolute(std::string_view path)
{
    if (path.empty() || path.front() != '/')
        return false;
    if (path.size() == 1)
        return true;
    size_t start = 1;
    // The <= lets the loop see the empty part after a trailing slash: for /a/ start reaches 3, the
    // size, and the path is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

} // namespace

std::string NormalNativePath(std::string_view utf8)
{
    if (utf8.empty() || utf8.find('\0') != std::string_view::npos)
        return {};
    if (IsNormalAbsolute(utf8))
        return std::string(utf8);
    fs::path p{std::string(utf8)};
    if (p.is_relative()) {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        if (ec)
            return {};
        p = cwd / p;
    }
    // For /a/b/../c/ this gives /a/c/, and the loop below drops the last slash but keeps a lone
    // "/".
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string JoinNativePath(const std::string& folder, std::string_view name)
{
    if (folder.empty() || name.empty())
        return {};
    std::string joined = folder;
    if (joined != "/")
        joined += '/';
    // The name is appended as text, so one with a leading slash stays below the folder: /a and /b
    // give /a/b, where the / operator of fs::path would give /b.
    joined += name;
    return NormalNativePath(joined);
}

std::string_view LastComponent(std::string_view normalPath)
{
    size_t slash = normalPath.rfind('/');
    return slash == std::string_view::npos ? normalPath : normalPath.substr(slash + 1);
}

std::string ParentPath(std::string_view normalPath)
{
    size_t slash = normalPath.rfind('/');
    if (slash == std::string_view::npos || slash == 0)
        return "/";
    return std::string(normalPath.substr(0, slash));
}

} // namespace zvcore::filesupport::detail
