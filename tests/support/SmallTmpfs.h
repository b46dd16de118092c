#pragma once
#include <filesystem>
#include <string>

namespace hvtest {

/// A tmpfs of `bytes` mounted on the folder `where` (made when missing) for the life of the object,
/// so that writes into it fail as on a full disk (ENOSPC). Mounting needs the right to (root in a
/// mount namespace of its own or not); without it Mounted() is false and the test skips.
class SmallTmpfs {
public:
    SmallTmpfs(std::filesystem::path where, size_t bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& WhyNot() const { return why_; }
    const std::filesystem::path& Path() const { return where_; }
    /// Fills what room is left with one file, so that the next write of any size fails.
    void Fill() const;
    /// Fills the room with that file until `left` bytes at most stay free: a write of more fails
    /// part of the way.
    void FillLeaving(size_t left) const;

private:
    std::filesystem::path where_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace hvtest
