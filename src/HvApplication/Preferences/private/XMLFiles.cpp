#include "XMLFiles.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace app::xmlfiles {

namespace {
std::filesystem::path ToPath(const zvcore::UTF16String& path)
{
    return std::filesystem::path(zvcore::UTF16to8(path));
}
} // namespace

bool FileExists(const zvcore::UTF16String& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(ToPath(path), ec);
}

std::string FullPath(const zvcore::UTF16String& path)
{
    std::error_code ec;
    auto full = std::filesystem::absolute(ToPath(path), ec);
    return ec ? zvcore::UTF16to8(path) : full.string();
}

bool SaveWholeFile(const zvcore::UTF16String& path, const void* data, size_t size, std::string& error)
{
    const std::filesystem::path target = ToPath(path);
    const std::filesystem::path temp = target.string() + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot create " + FullPath(path);
        return false;
    }
    bool ok = std::fwrite(data, 1, size, f) == size && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok)
        std::filesystem::rename(temp, target, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        error = "cannot write " + FullPath(path);
        return false;
    }
    return true;
}

} // namespace app::xmlfiles
