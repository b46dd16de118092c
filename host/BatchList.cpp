/*
 * Reads the file list of a batch run, picks the files of one shard and formats the result records.
 * ReadBatchListFile gathers the bytes and leaves the parsing to ReadBatchList, which keeps each
 * path's line number. TakeShard works on those numbers, so separate runs agree on the split as
 * long as they read the same list.
 */
#include "BatchList.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>

namespace hvhost {

namespace {

bool IsBlank(std::string_view line)
{
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\v' && c != '\f')
            return false;
    return true;
}

bool ReadAll(std::istream& in, std::string& bytes, std::string& why)
{
    char buffer[65536];
    // A short last read sets the stream's fail state yet still delivers bytes, so they are
    // appended before the state is tested again. Checking the size per block stops an endless
    // input soon after the limit.
    while (in) {
        in.read(buffer, sizeof buffer);
        bytes.append(buffer, size_t(in.gcount()));
        if (bytes.size() > kLargestList) {
            why = "the list is larger than " + std::to_string(kLargestList) + " bytes";
            return false;
        }
    }
    if (in.bad()) {
        why = "the list could not be read";
        return false;
    }
    return true;
}

} // namespace

bool ReadBatchList(std::string_view bytes, std::vector<ListedFile>& files, std::string& why)
{
    files.clear();
    if (bytes.size() > kLargestList) {
        why = "the list is larger than " + std::to_string(kLargestList) + " bytes";
        return false;
    }
    size_t line = 0;
    for (size_t start = 0; start < bytes.size(); ++line) {
        size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view text = bytes.substr(start, end - start);
        start = end + 1;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        // The blank test comes first because an empty text has no front character to look at.
        if (IsBlank(text) || text.front() == '#')
            continue;
        const std::string where = "line " + std::to_string(line + 1) + " of the list: ";
        if (text.size() > kLongestListedPath) {
            why = where + "the path is longer than " + std::to_string(kLongestListedPath) + " bytes";
            files.clear();
            return false;
        }
        if (text.find('\0') != std::string_view::npos || text.find('\t') != std::string_view::npos) {
            why = where + "a path cannot hold a NUL byte or a tab";
            files.clear();
            return false;
        }
        files.push_back({line + 1, std::string(text)});
    }
    return true;
}

bool ReadBatchListFile(const std::string& path, std::vector<ListedFile>& files, std::string& why)
{
    std::string bytes;
    if (path == "-") {
        if (!ReadAll(std::cin, bytes, why))
            return false;
    } else {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            why = "the list \"" + path + "\" cannot be read";
            return false;
        }
        if (!ReadAll(in, bytes, why))
            return false;
    }
    return ReadBatchList(bytes, files, why);
}

bool ParseShard(const std::string& text, uint32_t& index, uint32_t& count)
{
    const size_t slash = text.find('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= text.size())
        return false;
    const auto number = [](const char* first, const char* last, uint32_t& value) {
        // Seven digits are enough for the largest count, 1000000, and cannot overflow 32 bits.
        if (first == last || *first == '+' || *first == '-' || last - first > 7)
            return false;
        const auto [stop, error] = std::from_chars(first, last, value);
        return error == std::errc() && stop == last;
    };
    uint32_t i = 0, n = 0;
    if (!number(text.data(), text.data() + slash, i) || !number(text.data() + slash + 1, text.data() + text.size(), n) ||
        n < 1 || n > 1000000 || i >= n)
        return false;
    index = i;
    count = n;
    return true;
}

std::vector<ListedFile> TakeShard(const std::vector<ListedFile>& files, uint32_t index, uint32_t count)
{
    std::vector<ListedFile> taken;
    for (const ListedFile& file : files)
        if (count > 0 && file.line % count == index)
            taken.push_back(file);
    return taken;
}

std::string BatchRecord(size_t line, bool done, const std::string& input, const std::string& output,
                        const std::string& message)
{
    // The explicit string is needed: a bare literal would convert to bool first and call this
    // overload again without end.
    return BatchRecord(line, std::string(done ? "done" : "failed"), input, output, message);
}

std::string BatchRecord(size_t line, const std::string& status, const std::string& input, const std::string& output,
                        const std::string& message)
{
    // Only the message is cleaned; paths are written unchanged, and ReadBatchList has already
    // refused tabs in listed ones.
    std::string text = message;
    for (char& c : text)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return std::to_string(line) + '\t' + status + '\t' + input + '\t' + output + '\t' + text + '\n';
}

} // namespace hvhost
