#pragma once
// The records a `--batch` line prints, one per file: "k<TAB>STATUS<TAB>INPUT<TAB>OUTPUT<TAB>MESSAGE",
// read back in list order, with the KEY=VALUE words of the message.

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "HostProgram.h"

namespace hvtest {

struct BatchRecord {
    size_t line = 0;
    std::string status, input, output, message;
    /// KEY=VALUE words of the message.
    std::map<std::string, std::string> values;
};

/// The records among the printed lines (others skipped), sorted by their list line.
inline std::vector<BatchRecord> BatchRecords(const std::string& printed)
{
    std::vector<BatchRecord> records;
    std::istringstream lines(printed);
    for (std::string text; std::getline(lines, text);) {
        std::vector<std::string> fields;
        size_t start = 0;
        for (size_t tab; (tab = text.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(text.substr(start, tab - start));
        fields.push_back(text.substr(start));
        if (fields.size() != 5 || fields[0].empty() ||
            !std::all_of(fields[0].begin(), fields[0].end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        BatchRecord r{std::stoul(fields[0]), fields[1], fields[2], fields[3], fields[4], {}};
        std::istringstream words(r.message);
        for (std::string word; words >> word;)
            if (const size_t equals = word.find('='); equals != std::string::npos)
                r.values[word.substr(0, equals)] = word.substr(equals + 1);
        records.push_back(r);
    }
    std::sort(records.begin(), records.end(),
              [](const BatchRecord& a, const BatchRecord& b) { return a.line < b.line; });
    return records;
}

using hosttest::ExitCode;

/// A path in single quotes, for a list line of a shell command.
inline std::string Quote(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

} // namespace hvtest
