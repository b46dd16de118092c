// The file list of a batch run: which lines are files, what a list may not hold, and how shards
// share a list out.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "BatchList.h"

namespace {

using hvhost::ListedFile;

// Flattens the list to pairs of line number and path, so that one EXPECT_EQ compares a whole
// reading. The reader's verdict and its reason go back through ok and why.
std::vector<std::pair<size_t, std::string>> Read(const std::string& bytes, bool& ok, std::string& why)
{
    std::vector<ListedFile> files;
    ok = hvhost::ReadBatchList(bytes, files, why);
    std::vector<std::pair<size_t, std::string>> lines;
    for (const ListedFile& file : files)
        lines.emplace_back(file.line, file.path);
    return lines;
}

TEST(BatchList, LinesAreFilesButBlankAndCommentLines)
{
    struct Row {
        const char* what;
        std::string bytes;
        std::vector<std::pair<size_t, std::string>> files;
    } rows[] = {
        {"empty list", "", {}},
        {"no final line end, numbered from 1", "a.wav", {{1, "a.wav"}}},
        {"blank and comment lines keep their numbers", "a.wav\n\n   \n# b.wav\nc d.wav\n", {{1, "a.wav"}, {5, "c d.wav"}}},
        {"a CR before the line end is dropped", "a.wav\r\nb.wav\r\n", {{1, "a.wav"}, {2, "b.wav"}}},
        {"a # inside a path is kept, leading blanks too", " x#1.wav\n", {{1, " x#1.wav"}}},
        {"only line ends", "\n\n\n", {}},
    };
    for (const Row& r : rows) {
        bool ok = false;
        std::string why;
        EXPECT_EQ(Read(r.bytes, ok, why), r.files) << r.what;
        EXPECT_TRUE(ok) << r.what << ": " << why;
    }
}

TEST(BatchList, PathsARecordCannotHoldAreRefusedWithTheirLine)
{
    // The second row gives its length because a plain literal would end at the NUL and leave "b",
    // a path that can be listed.
    struct Row {
        std::string bytes;
        const char* says;
    } rows[] = {
        {"a.wav\nb\tc.wav\n", "line 2"},
        {std::string("a.wav\n\nb\0.wav\n", 13), "line 3"},
        {std::string(hvhost::kLongestListedPath + 1, 'x') + "\n", "longer than"},
    };
    for (const Row& r : rows) {
        bool ok = true;
        std::string why;
        EXPECT_TRUE(Read(r.bytes, ok, why).empty());
        EXPECT_FALSE(ok);
        EXPECT_NE(why.find(r.says), std::string::npos) << why;
    }
    bool ok = false;
    std::string why;
    EXPECT_EQ(Read(std::string(hvhost::kLongestListedPath, 'x'), ok, why).size(), 1u) << "the longest path is taken";
    EXPECT_TRUE(ok);
}

TEST(BatchList, ShardWordsTakeOnlyAnIndexBelowTheirCount)
{
    // The last row is 2^32 over 2^32 + 1. Cut to 32 bits it would read as 0/1, a valid shard, so
    // the range has to be checked before narrowing. A count of 1000000 is taken and 1000001 is
    // not.
    struct Row {
        const char* text;
        bool ok;
        uint32_t index, count;
    } rows[] = {
        {"0/1", true, 0, 1},        {"2/3", true, 2, 3},      {"07/8", true, 7, 8},
        {"3/3", false, 0, 0},       {"0/0", false, 0, 0},     {"-1/3", false, 0, 0},
        {"+1/3", false, 0, 0},      {"1/", false, 0, 0},      {"/3", false, 0, 0},
        {"1/3/4", false, 0, 0},     {"a/3", false, 0, 0},     {"1 /3", false, 0, 0},
        {"0/1000001", false, 0, 0}, {"999999/1000000", true, 999999, 1000000},
        {"4294967296/4294967297", false, 0, 0},
    };
    for (const Row& r : rows) {
        // No row holds 99, so a value that ParseShard left unset would show.
        uint32_t index = 99, count = 99;
        EXPECT_EQ(hvhost::ParseShard(r.text, index, count), r.ok) << r.text;
        if (r.ok) {
            EXPECT_EQ(index, r.index) << r.text;
            EXPECT_EQ(count, r.count) << r.text;
        }
    }
}

TEST(BatchList, ShardsOfAListTakeEachFileOnceByItsLineNumber)
{
    std::string why;
    std::vector<ListedFile> files;
    ASSERT_TRUE(hvhost::ReadBatchList("a\n# skipped\nb\nc\n\nd\ne\nf\ng\n", files, why));
    std::multiset<size_t> lines;
    for (uint32_t index = 0; index < 3; ++index)
        for (const ListedFile& file : hvhost::TakeShard(files, index, 3)) {
            EXPECT_EQ(file.line % 3, index) << file.path;
            lines.insert(file.line);
        }
    std::multiset<size_t> all;
    for (const ListedFile& file : files)
        all.insert(file.line);
    EXPECT_EQ(lines, all);
    EXPECT_EQ(hvhost::TakeShard(files, 0, 1).size(), files.size());
    // The third line of the list is k=3: shard 0/3 takes it, with the sixth and the ninth.
    std::vector<std::string> first;
    for (const ListedFile& file : hvhost::TakeShard(files, 0, 3))
        first.push_back(file.path);
    EXPECT_EQ(first, (std::vector<std::string>{"b", "d", "g"}));
}

TEST(BatchList, ARecordIsOneLineOfFiveFields)
{
    // Tabs part the fields, so an empty field still keeps its place. A tab, CR or LF inside the
    // message becomes one space each, which is why CR LF leaves two.
    EXPECT_EQ(hvhost::BatchRecord(4, true, "in/a.wav", "out/a.wav", ""), "4\tdone\tin/a.wav\tout/a.wav\t\n");
    EXPECT_EQ(hvhost::BatchRecord(0, false, "x.wav", "", "bad\theader\r\nhere"), "0\tfailed\tx.wav\t\tbad header  here\n");
}

} // namespace
