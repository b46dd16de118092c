#include "NativePath.h"

#include <filesystem>
#include <system_error>

namespace zvcore::filesupport::detail {

namespace fs = std::filesystem;

std::string NormalNativePath(std::string_view utf8)
{
    if (utf8.empty() || utf8.find('\0') != std::string_view::npos)
        return {};
    fs::path p{std::string(utf8)};
    if (p.is_relative()) {
        std::error_code ec;
        fs::path cwd = fs::current_path(ec);
        if (ec)
            return {};
        p = cwd / p;
    }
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
    joined += '/';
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
