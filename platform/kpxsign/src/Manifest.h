#pragma once
// The manifest of a signed folder: its text form, and the folder's files with their SHA-256.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kpxsign::detail {

constexpr std::string_view kManifestHeader = "KPXSign-Manifest 1";

struct ManifestEntry {
    std::string path; // relative, "/" between components
    std::string hash; // 64 lowercase hex digits
};

/// True for a relative path of the manifest: non-empty components without "." or "..", no
/// leading, trailing or doubled "/", no control characters.
bool IsManifestPath(std::string_view path);

/// Parses the manifest text; false with a reason when it is damaged (bad header or line, unsorted
/// or repeated paths, a path naming the manifest or the signature file).
bool ParseManifest(std::string_view text, std::vector<ManifestEntry>& entries, std::string& error);

/// Lists the regular files of `folder` and its sub-folders (relative paths, "/" separators),
/// leaving out the manifest and the signature file at the top. False with a reason when the folder
/// holds a symbolic link or a special file, or cannot be read.
bool ListFolderFiles(const std::filesystem::path& folder, std::vector<std::string>& files, std::string& error);

/// SHA-256 of a regular file as 64 lowercase hex digits; false when it cannot be read or is not
/// a regular file (symbolic links are not followed, and nothing else is waited on).
bool HashFile(const std::filesystem::path& file, std::string& hash);

/// Reads a whole regular file of at most `limit` bytes (symbolic links are not followed, and a
/// FIFO or device at the name is refused without waiting on it).
enum class ReadResult { Ok, Missing, TooLarge, Failed };
ReadResult ReadSmallFile(const std::filesystem::path& file, size_t limit, std::string& bytes);

} // namespace kpxsign::detail
