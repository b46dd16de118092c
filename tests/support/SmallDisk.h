#pragma once
// A real disk that fills up: a small memory file system mounted on a fresh folder for the life of
// the object, for tests of writes that run out of space. Mounting needs the right to mount
// (root): without it Mounted() is false, and the test skips.

#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "TempFolders.h"

namespace hvtest {

class SmallDisk {
public:
    explicit SmallDisk(int64_t bytes)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", folder_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.Path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Path() const { return folder_.Path(); }
    std::filesystem::path operator/(const std::string& name) const { return folder_.Path() / name; }

    /// The bytes still free.
    int64_t Free() const
    {
        struct statvfs st {};
        if (::statvfs(folder_.Path().c_str(), &st) != 0)
            return 0;
        return int64_t(st.f_bavail) * int64_t(st.f_frsize);
    }
    /// Fills the disk with a file of its own until `left` bytes at most stay free.
    void FillLeaving(int64_t left)
    {
        std::ofstream filler(folder_.Path() / "filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        for (int64_t free = Free(); free > left; free -= int64_t(block.size()))
            filler.write(block.data(), std::streamsize(block.size()));
    }

private:
    TempDir folder_;
    bool mounted_ = false;
};

} // namespace hvtest
