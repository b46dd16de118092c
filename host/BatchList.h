#pragma once
// The file list of a batch run and its shards: one path per line, blank lines and lines starting
// with "#" skipped; lines are numbered from 1, and shard I/N takes the files on lines k with
// k mod N == I, so N runs of one list share it out without talking to each other.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hvhost {

/// One file of the list: its line number, counted from 1 (the number k of its record), and its path
/// as written.
struct ListedFile {
    size_t line = 0;
    std::string path;
};

/// The longest path a list line may hold (the system's own limit).
constexpr size_t kLongestListedPath = 4096;
/// The most bytes a list may have (a few million paths).
constexpr size_t kLargestList = size_t(1) << 30;

/// The files of a list's bytes, in line order. A line ends at "\n" (a "\r" before it is dropped); a
/// blank line (white space only) or one whose first character is "#" is skipped. False, with the
/// reason and the line's number in `why`, for a list larger than kLargestList, a path longer than
/// kLongestListedPath, or a path holding a NUL byte or a tab (a record could not hold it).
bool ReadBatchList(std::string_view bytes, std::vector<ListedFile>& files, std::string& why);

/// Reads the list file at `path`, or standard input for "-", through ReadBatchList. False, with the
/// reason in `why`, when it cannot be read.
bool ReadBatchListFile(const std::string& path, std::vector<ListedFile>& files, std::string& why);

/// "I/N" in decimal: N at least 1 (at most 1,000,000), I from 0 to N-1. False for anything else.
bool ParseShard(const std::string& text, uint32_t& index, uint32_t& count);

/// The files of shard `index` of `count`: those whose line number k has k mod count == index.
std::vector<ListedFile> TakeShard(const std::vector<ListedFile>& files, uint32_t index, uint32_t count);

/// The record of one file: "k\tSTATUS\tINPUT\tOUTPUT\tMESSAGE\n", STATUS "done" or "failed" (the
/// loudness verbs also say "missed" and "skipped"). Tabs and line ends in the message become
/// spaces, so every record is one line of five fields.
std::string BatchRecord(size_t line, bool done, const std::string& input, const std::string& output,
                        const std::string& message);
std::string BatchRecord(size_t line, const std::string& status, const std::string& input, const std::string& output,
                        const std::string& message);

} // namespace hvhost
